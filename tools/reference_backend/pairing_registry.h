#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Terminal pairing: a terminal asks for a code, a manager confirms the code (here through the
// admin endpoint), and the terminal claims its credential. The terminals that claimed one are
// the only ones allowed to sign staff in.
class PairingRegistry
{
public:
    struct Pairing
    {
        QString uuid;
        QString code;
        QString name; // what the terminal calls itself
        bool confirmed = false;
        QDateTime createdAt;
        // Set by the first claim.
        QString terminalUuid;
        QString terminalToken;

        // {"uuid", "code", "name", "status": "pending" | "paired", "claimed", "created_at"}; never the token.
        [[nodiscard]] QJsonObject toJson() const;
    };
    struct Terminal
    {
        QString uuid;
        QString name;
    };

    Pairing start(const QString &name, bool confirmed);
    [[nodiscard]] std::optional<Pairing> find(const QString &uuid) const;
    // Codes are compared without case, blanks and dashes. Confirming twice changes nothing.
    // Throws 404 for an unknown code.
    Pairing confirm(const QString &code);
    // Throws 404 for an unknown uuid and 409 while the code is not confirmed. The credential is
    // made at the first claim; a repeated claim (the terminal's status polls are not serialised)
    // gets the same one.
    Pairing claim(const QString &uuid);
    [[nodiscard]] std::optional<Terminal> terminalByToken(const QString &token) const;
    [[nodiscard]] const QList<Pairing> &pairings() const { return m_pairings; }

private:
    [[nodiscard]] Pairing &require(const QString &uuid);
    [[nodiscard]] QString unusedCode() const;

    QList<Pairing> m_pairings;
};
