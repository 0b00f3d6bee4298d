#pragma once

#include "ui/update_services.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class UpdateGate;

// The update banner and its details dialog over every page: what they show and what their
// buttons do, from the update gate's state. The gate starts when the component is complete
// and lives as long as this object.
class UpdateGateViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(UpdateServices *services READ services WRITE setServices NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY inputsChanged)
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY inputsChanged)

    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
    Q_PROPERTY(QColor bannerColor READ bannerColor CONSTANT)
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY changed)
    Q_PROPERTY(QString trailing READ trailing NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed)
    Q_PROPERTY(bool installEnabled READ installEnabled NOTIFY changed)
    Q_PROPERTY(QString detailsTitle READ detailsTitle NOTIFY changed)
    Q_PROPERTY(bool detailsProgressVisible READ downloading NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString detailsAction READ detailsAction NOTIFY changed)

public:
    explicit UpdateGateViewModel(QObject *parent = nullptr);
    ~UpdateGateViewModel() override;

    [[nodiscard]] UpdateServices *services() const { return m_services; }
    void setServices(UpdateServices *services);
    [[nodiscard]] QVariantMap settings() const { return m_settings; }
    void setSettings(const QVariantMap &settings);
    [[nodiscard]] bool busy() const { return m_busy; }
    void setBusy(bool busy);
    [[nodiscard]] QString locale() const { return m_locale; }
    void setLocale(const QString &locale);

    [[nodiscard]] QVariantMap labels() const;
    [[nodiscard]] QColor bannerColor() const;
    [[nodiscard]] bool bannerVisible() const;
    [[nodiscard]] QString bannerText() const;
    // "update" while no file is held, "downloadDone" once it is.
    [[nodiscard]] QString bannerIcon() const;
    // The banner's trailing element: "progress", "spinner", "install", "retry", "countdown" or "".
    [[nodiscard]] QString trailing() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool downloading() const;
    [[nodiscard]] QString countdownText() const;
    [[nodiscard]] bool installEnabled() const { return !m_busy; }
    [[nodiscard]] QString detailsTitle() const;
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QString errorText() const;
    // The details dialog's filled button: "install", "retry" or "" (only "close" then).
    [[nodiscard]] QString detailsAction() const;

    [[nodiscard]] UpdateGate *gate() const;

    // Creates and starts the gate once its services are known (QML: when the component is complete).
    Q_INVOKABLE void start();
    Q_INVOKABLE void install();
    Q_INVOKABLE void retry();
    // The details dialog's filled button.
    Q_INVOKABLE void runDetailsAction();

    void classBegin() override { }
    void componentComplete() override { start(); }

signals:
    void inputsChanged();
    void changed();

private:
    QPointer<UpdateServices> m_services;
    QPointer<UpdateGate> m_gate;
    QVariantMap m_settings;
    bool m_busy = false;
    QString m_locale = QStringLiteral("fr");
};
