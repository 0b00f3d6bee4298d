#pragma once

#include "ui/update_services.h"
#include "update/app_release.h"
#include "update/downloaded_artifact.h"
#include "update/installed_version.h"
#include "update/update_labels.h"
#include "update/update_message.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class UpdateService;

// The updates screen: installed and newest version, the maintenance window, the pending or
// available update, the downloaded files and the published history; from it any published
// release can be downloaded and installed, a downloaded file installed or deleted, and the
// whole screen refreshed. It loads when the component is complete.
class UpdatesScreenViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(UpdateServices *services READ services WRITE setServices NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY inputsChanged)

    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // While an installation started here runs: the queued work being sent, then the installer
    // being opened (empty otherwise).
    Q_PROPERTY(QString installStep READ installStep NOTIFY changed)
    Q_PROPERTY(QString installedText READ installedText NOTIFY changed)
    Q_PROPERTY(QString latestText READ latestText NOTIFY changed)
    Q_PROPERTY(bool latestHighlighted READ hasUpdate NOTIFY changed)
    Q_PROPERTY(bool windowVisible READ windowVisible NOTIFY changed)
    Q_PROPERTY(QString windowText READ windowText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariantMap availableCard READ availableCard NOTIFY changed)
    Q_PROPERTY(QVariantMap pendingCard READ pendingCard NOTIFY changed)
    Q_PROPERTY(QVariantList artifactCards READ artifactCards NOTIFY changed)
    Q_PROPERTY(QVariantList releaseCards READ releaseCards NOTIFY changed)
    Q_PROPERTY(bool deleteConfirmationOpen READ deleteConfirmationOpen NOTIFY changed)

public:
    explicit UpdatesScreenViewModel(QObject *parent = nullptr);
    ~UpdatesScreenViewModel() override;

    [[nodiscard]] UpdateServices *services() const { return m_services; }
    void setServices(UpdateServices *services);
    [[nodiscard]] QVariantMap settings() const { return m_settings; }
    void setSettings(const QVariantMap &settings);
    [[nodiscard]] QString locale() const { return m_labels.language(); }
    void setLocale(const QString &locale);

    [[nodiscard]] QVariantMap labels() const { return m_labels.toVariantMap(); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool refreshEnabled() const { return !m_loading && !m_busy; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString installStep() const;
    [[nodiscard]] QString installedText() const;
    [[nodiscard]] QString latestText() const;
    // Installed and newest version are known and the newest is newer.
    [[nodiscard]] bool hasUpdate() const;
    [[nodiscard]] bool windowVisible() const;
    [[nodiscard]] QString windowText() const;
    // The status block: "available", "pending", "upToDate" or "".
    [[nodiscard]] QString status() const;
    // title, notes, subtitle, progressVisible, progress, progressText, buttonText, buttonEnabled
    [[nodiscard]] QVariantMap availableCard() const;
    // title, subtitle, buttonText, buttonEnabled
    [[nodiscard]] QVariantMap pendingCard() const;
    // Per artifact: title, subtitle, deleteEnabled, installText, installEnabled.
    [[nodiscard]] QVariantList artifactCards() const;
    // Per release: title, installed, notes, subtitle, buttonVisible, buttonText, buttonEnabled.
    [[nodiscard]] QVariantList releaseCards() const;
    [[nodiscard]] bool deleteConfirmationOpen() const { return m_pendingDeletion.has_value(); }

    [[nodiscard]] const QList<DownloadedArtifact> &artifacts() const { return m_artifacts; }
    [[nodiscard]] const QList<AppRelease> &history() const { return m_history; }

    // The refresh button; also what opening the screen does.
    Q_INVOKABLE void load();
    Q_INVOKABLE void installLatest();
    Q_INVOKABLE void installPending();
    Q_INVOKABLE void installArtifact(int index);
    Q_INVOKABLE void installRelease(int index);
    // The delete button asks for confirmation first.
    Q_INVOKABLE void requestDelete(int index);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    // The screen is gone: results that arrive later are dropped.
    Q_INVOKABLE void close();

    QCoro::Task<> _load();
    QCoro::Task<> _install(AppRelease release);
    QCoro::Task<> _installArtifact(DownloadedArtifact artifact);
    QCoro::Task<> _installFile(QString file, AppRelease release);
    QCoro::Task<> _deleteArtifact(DownloadedArtifact artifact);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void inputsChanged();
    void changed();

private:
    [[nodiscard]] std::unique_ptr<UpdateService> createService() const;
    // A service for a download or an installation, with busy set; none while busy or closed.
    [[nodiscard]] std::unique_ptr<UpdateService> beginBusy();
    [[nodiscard]] std::optional<DownloadedArtifact> pendingArtifact() const;
    [[nodiscard]] std::optional<DownloadedArtifact> artifactWithVersion(const QString &version) const;
    [[nodiscard]] QString subtitle(const AppRelease &release) const;
    [[nodiscard]] bool shown() const { return !m_closed; }

    QPointer<UpdateServices> m_services;
    QVariantMap m_settings;
    UpdateLabels m_labels = UpdateLabels::forLocale(QStringLiteral("fr"));

    std::optional<InstalledVersion> m_installed;
    std::optional<AppRelease> m_latest;
    QList<AppRelease> m_history;
    QList<DownloadedArtifact> m_artifacts;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_downloadingVersion;
    double m_progress = 0;
    std::optional<UpdateMessage> m_message;
    std::optional<UpdateMessage> m_installStep;
    std::optional<DownloadedArtifact> m_pendingDeletion;
    bool m_closed = false;
};
