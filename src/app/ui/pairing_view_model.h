#pragma once

#include "ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class IntervalTimer;

// The pairing screen: asks the backend for a pairing code, shows it, polls the pairing status
// every 3 seconds and, once a manager has confirmed the code, claims the terminal token and
// hands it to the controller (whose change of phase replaces the screen).
class PairingViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ScreenServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(bool codeVisible READ codeVisible NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY changed)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kPollPeriod{3000};

    explicit PairingViewModel(QObject *parent = nullptr);
    ~PairingViewModel() override;

    [[nodiscard]] ScreenServices *services() const { return m_services; }
    void setServices(ScreenServices *services);

    // A code request is in flight; the previous code, if any, is hidden meanwhile.
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString code() const { return m_code.value_or(QString()); }
    [[nodiscard]] bool codeVisible() const { return !m_loading && m_code.has_value(); }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool errorVisible() const { return m_error.has_value(); }
    [[nodiscard]] bool retryEnabled() const { return !m_loading; }
    [[nodiscard]] bool polling() const;
    [[nodiscard]] bool isClosed() const { return m_closed; }

    // Starts the first pairing; the page calls it once when it is shown.
    Q_INVOKABLE void open();
    // Starts a new pairing (the retry button).
    Q_INVOKABLE void retry();
    // The screen is gone: polling stops and answers that arrive later are dropped.
    Q_INVOKABLE void close();

    void classBegin() override { }
    void componentComplete() override { open(); }

signals:
    void servicesChanged();
    void changed();

private:
    QCoro::Task<> startPairing();
    QCoro::Task<> poll();
    void stopPolling();
    [[nodiscard]] bool shown() const { return !m_closed; }

    QPointer<ScreenServices> m_services;
    IntervalTimer *m_timer = nullptr;
    bool m_opened = false;
    bool m_closed = false;
    bool m_loading = true;
    std::optional<QString> m_uuid;
    std::optional<QString> m_code;
    std::optional<QString> m_error;
};
