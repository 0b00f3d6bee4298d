#pragma once

#include "core/api_exception.h"
#include "state/state_owner.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class SessionStore;
class WaiterApi;

// The life of the terminal's session: pairing, sign-in, sign-out, close of the session, and
// the reaction to rejected credentials (a 401).
//
// Every way a session ends raises the session generation. An operation notes the generation it
// started in and, after every wait on the backend, drops its result before it touches the
// stores or the state when the generation has changed meanwhile: nothing of an ended session
// comes back.
class SessionLife
{
public:
    // What the session's life asks of the rest of the terminal.
    struct Hooks
    {
        // Loads and applies the restaurant's bootstrap document; failures reach the caller.
        std::function<QCoro::Task<>()> loadBootstrap;
        // True when a stored copy of the document was applied (offline start).
        std::function<QCoro::Task<bool>()> loadCachedBootstrap;
    };

    SessionLife(StateOwner &owner, SessionStore &session, WaiterApi &api, Hooks hooks);

    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // The staff member signed in: the profile's id, or before the document names it, the id
    // of the sign-in.
    [[nodiscard]] std::optional<qint64> staffId() const;
    // The profile of a bootstrap document names `id`: the staff member whose queued orders go
    // out (and show) from now on. True when that changed (and was stored).
    QCoro::Task<bool> adoptStaff(qint64 id);

    // The start-up decision: pairing, sign-in, or the home screen (online or from the copy).
    QCoro::Task<> init();
    QCoro::Task<> login(std::optional<QString> pin, std::optional<QString> email, std::optional<QString> password);
    QCoro::Task<> logout();
    QCoro::Task<> closeSession();
    QCoro::Task<> changeTerminal();
    QCoro::Task<> terminalPaired(std::optional<QString> clientName, QString terminalToken,
                                 std::optional<QString> terminalUuid);
    // Rejected credentials: an unpaired terminal goes back to pairing, a rejected staff member
    // to the sign-in (the restaurant stays named).
    QCoro::Task<> handleUnauthorized(ApiException error);

    static constexpr auto kInvalidLoginAnswer = "Réponse de connexion invalide.";

private:
    void endSession() { ++m_generation; }
    void ensureSession(quint64 generation) const;
    // Ends the session on this terminal: raises the generation and removes the staff
    // credentials. False when another end of session overtook it meanwhile.
    QCoro::Task<bool> signOutLocally();

    StateOwner &m_owner;
    SessionStore &m_session;
    WaiterApi &m_api;
    Hooks m_hooks;
    quint64 m_generation = 0;
    std::optional<qint64> m_staffId;
};
