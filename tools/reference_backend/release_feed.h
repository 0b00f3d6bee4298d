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
    // A failure played on downloads of release files: the answer is cut after a number of body
    // bytes (the connection closes with the announced length not reached), and/or the Range
    // header is ignored (200 with the whole file instead of 206). For `times` downloads, or
    // until changed.
    struct DownloadFault
    {
        std::optional<qint64> cutAfterBytes;
        bool ignoreRange = false;
        std::optional<int> times;

        // Reads the admin body {"cut_after_bytes", "ignore_range", "times"}; refuses (422) badly
        // typed or negative values.
        [[nodiscard]] static DownloadFault fromJson(const QJsonObject &json);
        [[nodiscard]] QJsonObject toJson() const;
        [[nodiscard]] bool isNone() const { return !cutAfterBytes && !ignoreRange; }
    };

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

    void setDownloadFault(const DownloadFault &fault) { m_fault = fault; }
    [[nodiscard]] const DownloadFault &downloadFault() const { return m_fault; }
    // The fault the next file download meets (none when there is none); counts it against `times`.
    [[nodiscard]] DownloadFault takeDownloadFault();

    // The Range header of every file request, in order ("" when there was none).
    void recordRange(const QByteArray &range) { m_ranges.append(range); }
    [[nodiscard]] const QList<QByteArray> &ranges() const { return m_ranges; }

private:
    [[nodiscard]] QList<Release> sorted(const QString &application, const QString &platform) const;

    QList<Release> m_releases;
    DownloadFault m_fault;
    QList<QByteArray> m_ranges;
};
