#pragma once

#include <QString>
#include <QStringList>

// The fonts installed with the program in its "fonts" folder (Noto Sans and Noto Sans Arabic),
// registered with Qt so labels are drawn with the same faces on every machine, Windows included,
// where these fonts are not part of the system.
class BundledFonts
{
public:
    explicit BundledFonts(QString folder);

    // Registers every TrueType and OpenType file of the folder; returns the families it added.
    // A missing folder (a build that was not installed) registers nothing.
    QStringList load();

    // After the system's fonts changed: rebuilds Qt's font database, which drops the registered
    // fonts, and registers them again; returns the families added.
    QStringList reload();

private:
    QString m_folder;
};
