#pragma once

// Small pieces shared by the renderer tests.

#include <QDateTime>
#include <QJsonObject>

#include <exception>

// Not a transport failure: a renderer must let it reach its caller as it is.
struct ChannelMissing : std::exception
{ };

// "Now" of the renderer tests' clocks: the last minute of 2024 in UTC (00:59 on the next
// day in Paris, where the tests' clocks stand).
inline const QDateTime kRendererTestNow(QDate(2024, 12, 31), QTime(23, 59), Qt::UTC);

// `base` with the keys of `changes` replaced or added.
inline QJsonObject merged(QJsonObject base, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}
