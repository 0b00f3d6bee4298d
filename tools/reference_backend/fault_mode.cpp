/*
 * Reads the admin's fault body into a FaultMode, reports it back as JSON, and decides per request
 * whether the fault applies. fromJson() checks every field and gives defaults for missing ones.
 * The admin defaults also depend on the mode, for the code and message, and on the caller, for the
 * delay. The caller calls take() with each request path. It receives a copy of the fault, counted
 * against `times`, and then either uses answer() for the kinds that answer at once or handles
 * waiting and silence itself.
 */
#include "fault_mode.h"

#include "backend_refusal.h"
#include "json_fields.h"

#include <QJsonValue>

#include <array>
#include <utility>

namespace {

// An hour at most (a QTimer counts in int milliseconds), and a count that fits an int.
constexpr qint64 kMaxDelayMs = 3600 * 1000;
// The highest accepted `times`, chosen so the count fits the int the fault keeps.
constexpr qint64 kMaxTimes = 1000000;

// The one table between kinds and their names: fromJson() reads a name into a kind with it, and
// toJson() writes the kind back as a name.
constexpr std::array<std::pair<FaultMode::Kind, const char *>, 6> kKindNames{{
    {FaultMode::Kind::None, "none"},
    {FaultMode::Kind::NoAnswer, "no_answer"},
    {FaultMode::Kind::Slow, "slow"},
    {FaultMode::Kind::Refuse422, "refuse_422"},
    {FaultMode::Kind::Html500, "html_500"},
    {FaultMode::Kind::Unauthorized, "unauthorized"},
}};

QString kindName(FaultMode::Kind kind)
{
    for (const auto &[candidate, name] : kKindNames) {
        if (candidate == kind)
            return QLatin1String(name);
    }
    return {};
}

BackendRefusal invalidFault(const QString &field)
{
    return BackendRefusal::invalid(QStringLiteral("Mode de panne invalide : ") + field + QLatin1Char('.'),
                                   QStringLiteral("invalid_fault"));
}

QString optionalText(const QJsonObject &json, const char *key, const QString &fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw invalidFault(QLatin1String(key));
    return value.toString();
}

// A whole number from 0 to `maximum`; anything else (another type, a fraction, a number out of
// range) is refused before any conversion.
std::optional<qint64> optionalCount(const QJsonObject &json, const char *key, qint64 maximum)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<qint64> number = jsonfields::integerOf(value);
    // A fraction, a string, a negative number or a number above the maximum is refused. For
    // example, delay_ms 3600001 or times -1 gives invalid_fault naming that field.
    if (!number || *number < 0 || *number > maximum)
        throw invalidFault(QLatin1String(key));
    return number;
}

} // namespace

FaultMode FaultMode::fromJson(const QJsonObject &json, std::chrono::milliseconds defaultDelay)
{
    FaultMode fault;
    // A body without `mode` reads as "none", so posting {} clears the fault.
    const QString mode = optionalText(json, "mode", QStringLiteral("none"));
    bool known = false;
    for (const auto &[kind, name] : kKindNames) {
        if (mode == QLatin1String(name)) {
            fault.m_kind = kind;
            known = true;
        }
    }
    if (!known)
        throw invalidFault(QStringLiteral("mode"));
    // A missing delay_ms takes the caller's default. With a default of 2000 ms and no delay_ms,
    // the delay is 2000 ms.
    fault.m_delay =
        std::chrono::milliseconds(optionalCount(json, "delay_ms", kMaxDelayMs).value_or(defaultDelay.count()));
    const bool unauthorized = fault.m_kind == Kind::Unauthorized;
    // The default code and message depend on the kind already read, so `mode` must be parsed
    // before them.
    fault.m_code =
        optionalText(json, "code", unauthorized ? QStringLiteral("unauthenticated") : QStringLiteral("refused"));
    fault.m_message = optionalText(json, "message",
                                   unauthorized ? QStringLiteral("Session expirée. Reconnectez-vous.")
                                                : QStringLiteral("Requête refusée par le serveur."));
    // An empty prefix matches every path, because each path starts with "".
    fault.m_pathPrefix = optionalText(json, "path_prefix", QString());
    const std::optional<qint64> times = optionalCount(json, "times", kMaxTimes);
    if (times) {
        // optionalCount() lets 0 through, but a fault for zero requests means nothing, so times
        // must be from 1 to 1000000.
        if (*times < 1)
            throw invalidFault(QStringLiteral("times"));
        fault.m_remaining = static_cast<int>(*times);
    }
    return fault;
}

QJsonObject FaultMode::toJson() const
{
    QJsonObject json{
        {QStringLiteral("mode"), kindName(m_kind)},
        {QStringLiteral("delay_ms"), static_cast<qint64>(m_delay.count())},
        {QStringLiteral("code"), m_code},
        {QStringLiteral("message"), m_message},
        {QStringLiteral("path_prefix"), m_pathPrefix},
    };
    // A fault with no `times` reports times_left as null.
    json.insert(QStringLiteral("times_left"), m_remaining ? QJsonValue(*m_remaining) : QJsonValue());
    return json;
}

std::optional<FaultMode> FaultMode::take(const QString &path)
{
    // A fault that does not apply leaves the counter untouched.
    if (m_kind == Kind::None || !path.startsWith(m_pathPrefix))
        return std::nullopt;
    // The copy is made before counting down, so the last counted request still meets the fault.
    // With times 2, the first call leaves 1 and the second resets this to none, both returning the
    // fault; the third returns nothing.
    const FaultMode met = *this;
    if (m_remaining && --*m_remaining == 0)
        *this = FaultMode();
    return met;
}

BackendAnswer FaultMode::answer() const
{
    switch (m_kind) {
    case Kind::Refuse422:
        return BackendAnswer::error(422, m_message, m_code);
    case Kind::Unauthorized:
        return BackendAnswer::error(401, m_message, m_code);
    case Kind::Html500:
        return BackendAnswer::html(500,
                                   "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
                                   "<body><h1>Internal Server Error</h1></body></html>\n");
    // Kinds that are not meant to answer at once, None, NoAnswer and Slow, get a generic 500 with
    // the code "fault" if answer() is called anyway.
    default:
        return BackendAnswer::error(500, QStringLiteral("Panne simulée sans réponse."), QStringLiteral("fault"));
    }
}
