#pragma once

#include "models/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One published build of the application, as the release feed describes it.
struct AppRelease
{
    QString application;
    QString platform;
    QString version; // without any "+build" suffix
    qint64 buildNumber = 0;
    QString url;
    QString sha256;
    bool mandatory = true; // carried and stored; nothing depends on it
    bool urgent = false;
    qint64 urgentCountdownSeconds = 60;
    std::optional<QString> notes;
    qint64 size = 0;
    std::optional<QString> publishedAt;

    // Reads a release; a value of another JSON type than expected throws JsonFormatException
    // (only `version` accepts any value, turned into text).
    [[nodiscard]] static AppRelease fromJson(const QJsonObject &json);
    // Reads a release of the feed and also refuses what no sound feed publishes: a version text
    // that is not a version, a digest that is not 64 hexadecimal digits, an address that is not
    // an http(s) URL (JsonFormatException naming the key).
    [[nodiscard]] static AppRelease fromFeed(const QJsonObject &json);

    // The twelve keys in their documented order; absent notes and date as null.
    [[nodiscard]] OrderedJson toJson() const;

    // "0.3.86+93", or the version alone when the build number is below 1.
    [[nodiscard]] QString displayVersion() const;
    // The published digest, trimmed and lower-cased ("" when none).
    [[nodiscard]] QString expectedDigest() const;

    // Why the feed could not have published this release, or nothing.
    [[nodiscard]] std::optional<std::pair<QString, QString>> problem() const;

    bool operator==(const AppRelease &) const = default;
};

// True when the text is an absolute http or https URL with a host.
[[nodiscard]] bool isDownloadUrl(const QString &url);
