#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <optional>

// The release feed: releases published through the admin endpoint, each with its file kept in
// memory and served by the backend. A release record carries application, platform, version,
// build_number, url, sha256 (of the file as served), mandatory, urgent,
// urgent_countdown_seconds, notes, size and published_at.
class ReleaseFeed
{
public:
    struct Release
    {
        qint64 id = 0;
        QString fileName;
        QByteArray content;
        QJsonObject record;
    };

    // Publishes `content` with the metadata of `query`: version (required; "1.2.3" or
    // "1.2.3+45"), build_number, application ("waiter"), platform ("windows"), file_name
    // ("tavelo-setup-<version>.exe"), urgent, urgent_countdown_seconds (60), mandatory (true),
    // notes, and sha256 to publish another digest than the file's (to test a mismatch).
    // Refuses (422) a missing version, an empty file, an unsafe file name and malformed values.
    QJsonObject publish(const QUrlQuery &query, const QByteArray &content, const QString &baseUrl);

    // The newest release (by version, then build number), or nothing.
    [[nodiscard]] std::optional<QJsonObject> newest(const QString &application, const QString &platform) const;
    // Every release, newest first.
    [[nodiscard]] QJsonArray history(const QString &application, const QString &platform) const;
    [[nodiscard]] std::optional<Release> release(qint64 id) const;

    // Where a release's file is served, below the base URL.
    [[nodiscard]] static QString filePath(const QString &application, const QString &platform, qint64 id,
                                          const QString &fileName);

private:
    [[nodiscard]] QList<Release> sorted(const QString &application, const QString &platform) const;

    QList<Release> m_releases;
};
