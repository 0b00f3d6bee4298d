#pragma once

#include "update/update_labels.h"
#include "update/update_launcher.h"

#include <QString>

#include <optional>

// A message of the update banner or screen, kept so that it follows a change of language: a
// failure's own text, a label, or an installation that came back.
struct UpdateMessage
{
    QString text; // a failure's own text, or a label key
    bool isLabel = false;
    std::optional<LaunchResult> launch;

    [[nodiscard]] static UpdateMessage plain(QString text)
    {
        return UpdateMessage{std::move(text), false, std::nullopt};
    }
    [[nodiscard]] static UpdateMessage label(QString key) { return UpdateMessage{std::move(key), true, std::nullopt}; }
    [[nodiscard]] static UpdateMessage of(LaunchResult result) { return UpdateMessage{QString(), false, result}; }

    [[nodiscard]] QString render(const UpdateLabels &labels) const
    {
        if (launch)
            return launch->message(labels);
        return isLabel ? labels.t(text) : text;
    }
    bool operator==(const UpdateMessage &) const = default;
};
