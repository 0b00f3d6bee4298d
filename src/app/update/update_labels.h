#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The texts of the update banner, its dialog and the updates screen, in four languages,
// separate from the application's main string table.
class UpdateLabels
{
public:
    // "ar", "en" and "es" give those languages; any other code gives French.
    [[nodiscard]] static UpdateLabels forLocale(const QString &code);
    // Every stored label key, in table order.
    [[nodiscard]] static QStringList keys();

    // fr, ar, en or es.
    [[nodiscard]] QString language() const { return m_language; }
    [[nodiscard]] bool isRtl() const { return m_language == QLatin1String("ar"); }
    // The stored text of a key in this language (the key itself when unknown).
    [[nodiscard]] QString t(const QString &key) const;
    // Every stored key with its text, and the texts built from the language, for QML.
    [[nodiscard]] QVariantMap toVariantMap() const;

#define TAVELO_UPDATE_LABEL(key)                                                                                       \
    [[nodiscard]] QString key() const                                                                                  \
    {                                                                                                                  \
        return t(QStringLiteral(#key));                                                                                \
    }
    TAVELO_UPDATE_LABEL(title)
    TAVELO_UPDATE_LABEL(installedVersion)
    TAVELO_UPDATE_LABEL(latestVersion)
    TAVELO_UPDATE_LABEL(installed)
    TAVELO_UPDATE_LABEL(upToDate)
    TAVELO_UPDATE_LABEL(updateAvailable)
    TAVELO_UPDATE_LABEL(downloadAndInstall)
    TAVELO_UPDATE_LABEL(downloading)
    TAVELO_UPDATE_LABEL(openingInstaller)
    TAVELO_UPDATE_LABEL(installAction)
    TAVELO_UPDATE_LABEL(installNow)
    TAVELO_UPDATE_LABEL(retry)
    TAVELO_UPDATE_LABEL(checkFailed)
    TAVELO_UPDATE_LABEL(autoInstallUnavailable)
    TAVELO_UPDATE_LABEL(downloadedFiles)
    TAVELO_UPDATE_LABEL(noDownloadedFile)
    // "delete" is a keyword of C++.
    [[nodiscard]] QString deleteLabel() const
    {
        return t(QStringLiteral("delete"));
    }
    TAVELO_UPDATE_LABEL(deleteConfirmTitle)
    TAVELO_UPDATE_LABEL(deleteConfirmBody)
    TAVELO_UPDATE_LABEL(versionHistory)
    TAVELO_UPDATE_LABEL(noPublishedVersion)
    TAVELO_UPDATE_LABEL(close)
    TAVELO_UPDATE_LABEL(cancel)
    TAVELO_UPDATE_LABEL(downloadedFile)
    TAVELO_UPDATE_LABEL(versionPrefix)
    TAVELO_UPDATE_LABEL(refresh)
    TAVELO_UPDATE_LABEL(corruptDownload)
    TAVELO_UPDATE_LABEL(updateWindow)
    // Before the installer starts, the queued orders and prints are sent.
    TAVELO_UPDATE_LABEL(finishingWork)
    // The installation waits until a print that is running has ended.
    TAVELO_UPDATE_LABEL(printingBusy)
    // A file without a published digest is never started.
    TAVELO_UPDATE_LABEL(unverifiable)
#undef TAVELO_UPDATE_LABEL

    // Built from the language rather than stored.
    [[nodiscard]] QString urgentTitle() const;
    [[nodiscard]] QString urgentBody(qint64 seconds) const;
    // A version text set in a sentence: in Arabic it is isolated left to right (U+2066 … U+2069),
    // or its numbers would be reordered around "+" by the Arabic text before it.
    [[nodiscard]] QString embedded(const QString &version) const;
    // The installation is refused while orders taken on this terminal wait to be sent.
    [[nodiscard]] QString pendingOrders(int count) const;

private:
    explicit UpdateLabels(QString language) : m_language(std::move(language))
    { }

    QString m_language;
};
