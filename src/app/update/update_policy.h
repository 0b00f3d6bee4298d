#pragma once

#include <QJsonObject>
#include <QString>
#include <QTime>

#include <optional>

class Clock;

// The restaurant's update settings as two rules: whether ordinary releases may be downloaded
// automatically, and the daily maintenance window (local time) in which they may be.
struct UpdatePolicy
{
    bool autoUpdateEnabled = true;
    std::optional<QString> windowStart; // "HH:MM", at least two digits each
    std::optional<QString> windowEnd;

    // Reads `auto_update_enabled` (a boolean when present, else JsonFormatException) and the
    // window times from `update_window_start`/`update_window_end`, else `window_start`/
    // `window_end`; a time that is not "hours:minutes" counts as absent.
    [[nodiscard]] static UpdatePolicy fromSettings(const QJsonObject &settings);

    [[nodiscard]] bool hasWindow() const { return windowStart && windowEnd; }
    // True when the local time lies in the window; without a usable window, or with a start
    // equal to the end, always true. A start after the end spans midnight.
    [[nodiscard]] bool isWithinWindow(QTime localTime) const;
    [[nodiscard]] bool isWithinWindow(const Clock &clock) const;

    bool operator==(const UpdatePolicy &) const = default;
};
