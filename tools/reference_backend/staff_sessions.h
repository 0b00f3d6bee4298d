#pragma once

#include <QHash>
#include <QString>

// The API tokens handed out at sign-in. Signing out forgets a token; closing a staff member's
// work session closes every token of that person, which the backend then refuses with
// "session_closed" (so the terminal can say why) until they sign in again.
class StaffSessions
{
public:
    enum class State { Unknown, Active, Closed };
    struct Lookup
    {
        State state = State::Unknown;
        qint64 staffId = 0;
    };

    [[nodiscard]] QString open(qint64 staffId);
    [[nodiscard]] Lookup lookup(const QString &token) const;
    void end(const QString &token);
    void closeFor(qint64 staffId);

private:
    struct Session
    {
        qint64 staffId = 0;
        bool closed = false;
    };

    QHash<QString, Session> m_sessions; // by token
};
