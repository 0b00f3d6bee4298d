#pragma once

#include "core/api_exception.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <optional>

class SessionStore;
class WaiterApi;

// Owns the one application state. Screens call its operations; only it replaces the state,
// always through copyWith, and it signals every replacement once.
class AppController : public QObject
{
    Q_OBJECT
public:
    AppController(SessionStore &session, WaiterApi &api, QObject *parent = nullptr);

    [[nodiscard]] const AppState &state() const { return m_state; }

    // Starts the start-up decision without waiting for it (the state begins in `loading`).
    void start();

    QCoro::Task<> login(std::optional<QString> pin, std::optional<QString> email = std::nullopt,
                        std::optional<QString> password = std::nullopt);
    QCoro::Task<> logout();
    QCoro::Task<> closeSession();
    QCoro::Task<> changeTerminal();
    QCoro::Task<> terminalPaired(std::optional<QString> clientName, QString terminalToken,
                                 std::optional<QString> terminalUuid);
    QCoro::Task<> setLocale(QString code);
    QCoro::Task<> setShowProductImages(bool value);
    // Backend failures reach the caller; nothing changes then.
    QCoro::Task<> setTicketNumberMode(QString mode);

    // Completes when the start-up decision has been made (tests and tools).
    QCoro::Task<> _init();

    static constexpr auto kInvalidLoginAnswer = "Réponse de connexion invalide.";
    static constexpr auto kInvalidBootstrap = "Réponse du serveur invalide.";

signals:
    void stateChanged();

protected:
    // Loading and applying the restaurant's bootstrap document. Failures reach the caller.
    virtual QCoro::Task<> _loadBootstrap();
    // True when a stored copy of the document was applied (offline start).
    virtual QCoro::Task<bool> _loadCachedBootstrap();
    // Empties the queue of orders taken offline (they are discarded, not sent).
    virtual QCoro::Task<> _clearPendingOrders();

    QCoro::Task<> _applyBootstrap(QJsonObject document, bool online);
    QCoro::Task<> _handleUnauthorized(ApiException error);

    void update(const AppStateChanges &changes);
    [[nodiscard]] SessionStore &session() const { return m_session; }
    [[nodiscard]] WaiterApi &api() const { return m_api; }

private:
    QCoro::Task<> signOutLocally();

    SessionStore &m_session;
    WaiterApi &m_api;
    AppState m_state;
};
