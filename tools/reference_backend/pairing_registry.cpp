/*
 * Tracks each terminal pairing in one list that is never shrunk. start stores a pairing, pending
 * or already confirmed, with a fresh uuid and a code no stored pairing uses; confirm marks the
 * pairing matching a code; claim then gives a confirmed pairing its terminal uuid and token.
 * terminalByToken maps a claimed token back to its terminal, so a pairing must be confirmed and
 * claimed before its token is known.
 */
#include "pairing_registry.h"

#include "backend_refusal.h"
#include "random_text.h"

#include <algorithm>

namespace {

// Upper-cases and drops dashes and spaces, so "ab cd-ef" becomes "ABCDEF", the form generated
// codes already have.
QString normalisedCode(const QString &code)
{
    QString normalised = code.toUpper();
    normalised.remove(QLatin1Char('-'));
    normalised.remove(QLatin1Char(' '));
    return normalised;
}

BackendRefusal unknownPairing()
{
    return BackendRefusal::notFound(QStringLiteral("Demande d’association introuvable."),
                                    QStringLiteral("pairing_not_found"));
}

} // namespace

QJsonObject PairingRegistry::Pairing::toJson() const
{
    return QJsonObject{
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("code"), code},
        {QStringLiteral("name"), name},
        {QStringLiteral("status"), confirmed ? QStringLiteral("paired") : QStringLiteral("pending")},
        {QStringLiteral("claimed"), !terminalToken.isEmpty()},
        {QStringLiteral("created_at"), createdAt.toUTC().toString(Qt::ISODate)},
    };
}

PairingRegistry::Pairing PairingRegistry::start(const QString &name, bool confirmed)
{
    Pairing pairing;
    pairing.uuid = randomtext::uuid();
    pairing.code = unusedCode();
    pairing.name = name;
    pairing.confirmed = confirmed;
    pairing.createdAt = QDateTime::currentDateTimeUtc();
    m_pairings.append(pairing);
    return pairing;
}

std::optional<PairingRegistry::Pairing> PairingRegistry::find(const QString &uuid) const
{
    for (const Pairing &pairing : m_pairings) {
        if (pairing.uuid == uuid)
            return pairing;
    }
    return std::nullopt;
}

PairingRegistry::Pairing PairingRegistry::confirm(const QString &code)
{
    // Only the given code is normalised; the stored codes are compared as generated.
    const QString wanted = normalisedCode(code);
    for (Pairing &pairing : m_pairings) {
        if (pairing.code == wanted) {
            pairing.confirmed = true;
            return pairing;
        }
    }
    throw unknownPairing();
}

PairingRegistry::Pairing PairingRegistry::claim(const QString &uuid)
{
    Pairing &pairing = require(uuid);
    if (!pairing.confirmed)
        throw BackendRefusal(409, QStringLiteral("Le code n’a pas encore été validé."),
                             QStringLiteral("pairing_pending"));
    // An empty token marks an unclaimed pairing; later claims return the uuid and token made here.
    if (pairing.terminalToken.isEmpty()) {
        pairing.terminalUuid = randomtext::uuid();
        pairing.terminalToken = randomtext::token();
    }
    return pairing;
}

std::optional<PairingRegistry::Terminal> PairingRegistry::terminalByToken(const QString &token) const
{
    // Unclaimed pairings all hold an empty token, so an empty token is refused rather than
    // matching one of them.
    if (token.isEmpty())
        return std::nullopt;
    for (const Pairing &pairing : m_pairings) {
        if (pairing.terminalToken == token)
            return Terminal{pairing.terminalUuid, pairing.name};
    }
    return std::nullopt;
}

PairingRegistry::Pairing &PairingRegistry::require(const QString &uuid)
{
    // Returns a reference into m_pairings, valid only until the list is next changed.
    const auto found =
        std::find_if(m_pairings.begin(), m_pairings.end(), [&uuid](const Pairing &p) { return p.uuid == uuid; });
    if (found == m_pairings.end())
        throw unknownPairing();
    return *found;
}

QString PairingRegistry::unusedCode() const
{
    // With 31^6 codes a clash is rare; the attempts are bounded all the same.
    constexpr int kAttempts = 100;
    // Each candidate is checked against every stored pairing, confirmed or not; after 100 clashes
    // start fails with a 500 refusal.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString code = randomtext::pairingCode();
        const bool used =
            std::any_of(m_pairings.cbegin(), m_pairings.cend(), [&code](const Pairing &p) { return p.code == code; });
        if (!used)
            return code;
    }
    throw BackendRefusal(500, QStringLiteral("Aucun code d’association libre."), QStringLiteral("no_free_code"));
}
