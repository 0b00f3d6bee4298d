#pragma once

#include "state/app_state.h"

#include <QString>

#include <exception>
#include <optional>

// Thrown inside the state's helpers when the session an operation started in ended while it
// waited; the public operations drop it (or report it as their contract says).
struct SessionEnded
{ };

// What the helpers of the controller (the session's life, the bootstrap, the order outbox) see
// of the one owner of the application state: they read it, ask for replacements through
// copyWith, and check the session generation after every wait on the backend.
class StateOwner
{
public:
    StateOwner() = default;
    StateOwner(const StateOwner &) = delete;
    StateOwner &operator=(const StateOwner &) = delete;

    [[nodiscard]] virtual const AppState &state() const = 0;
    // Replaces the state through copyWith and signals the replacement once.
    virtual void update(const AppStateChanges &changes) = 0;
    // Raised by every end of a session (sign-out, session close, change of terminal, rejected
    // credentials).
    [[nodiscard]] virtual quint64 sessionGeneration() const = 0;
    // The staff member signed in: the profile's id, or before the document names it, the id
    // of the sign-in.
    [[nodiscard]] virtual std::optional<qint64> staffId() const = 0;

    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == sessionGeneration(); }
    // Throws SessionEnded when the session of `generation` has ended.
    void ensureSession(quint64 generation) const
    {
        if (!isCurrent(generation))
            throw SessionEnded{};
    }

    static constexpr auto kInvalidBootstrap = "Réponse du serveur invalide.";
    // The text shown for a failure that is not the backend's (a file or the secure store that
    // failed), in the current language.
    [[nodiscard]] QString failureMessage(const std::exception &error) const;

protected:
    ~StateOwner() = default;
};
