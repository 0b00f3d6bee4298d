/*
 * Keeps the staff API tokens in a hash by token. Closing a person's work session marks their
 * tokens closed instead of removing them, so lookup can still say Closed for them. Only end
 * removes a token, after which it is Unknown.
 */
#include "staff_sessions.h"

#include "random_text.h"

QString StaffSessions::open(qint64 staffId)
{
    const QString token = randomtext::token();
    m_sessions.insert(token, Session{staffId, false});
    return token;
}

StaffSessions::Lookup StaffSessions::lookup(const QString &token) const
{
    const auto found = m_sessions.constFind(token);
    // An empty token or an unknown token gives Unknown with staff id 0.
    if (token.isEmpty() || found == m_sessions.cend())
        return {};
    return Lookup{found->closed ? State::Closed : State::Active, found->staffId};
}

void StaffSessions::end(const QString &token)
{
    m_sessions.remove(token);
}

void StaffSessions::closeFor(qint64 staffId)
{
    for (Session &session : m_sessions) {
        if (session.staffId == staffId)
            session.closed = true;
    }
}
