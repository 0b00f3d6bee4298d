#pragma once

#include <QSignalSpy>
#include <QStringList>

// The first argument of every signal a spy recorded, as text (the messages a screen showed).
inline QStringList spyTexts(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &arguments : spy)
        result.append(arguments.first().toString());
    return result;
}
