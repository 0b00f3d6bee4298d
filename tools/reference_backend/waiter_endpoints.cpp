/*
 * Declares the terminal's HTTP API under WaiterEndpoints::kPrefix and answers it from the shared
 * backend state m_state: pairing, staff sign-in and sign-out, bootstrap, tables, orders, payment,
 * kiosk confirmation, labels and settings. Apart from pairing and login, each handler first
 * resolves the bearer token to a staff member through signedIn, then checks a permission, then
 * checks the JSON body with the jsonfields helpers against the fields allowed for it. Every
 * refusal is thrown as a BackendRefusal, which RouteTable turns into the error answer, so the
 * first failed check decides the status. Login instead needs the terminal token from pairing.
 */
#include "waiter_endpoints.h"

#include "backend_refusal.h"
#include "json_fields.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>

namespace {

// The service_mode value that asks for canTakeAway instead of canOrderWithoutTable when an order
// has no table.
const QString kTakeAway = QStringLiteral("takeaway");
// The values accepted for both preparation_print_mode and receipt_print_mode.
const QStringList kPrintModes{QStringLiteral("auto"), QStringLiteral("local"), QStringLiteral("direct"),
                              QStringLiteral("agent")};
const QStringList kLabelLanguages{QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")};
// The upper length for short texts taken from bodies: terminal name, PIN, local reference,
// occurred_at, payment method, ticket number mode.
constexpr qsizetype kMaxIdentifierLength = 64;

using jsonfields::FieldRule;
// Each FieldRule pairs the error code and the message of the refusal given when its field is
// malformed.
const FieldRule kInvalidBody{QStringLiteral("invalid_body"), QStringLiteral("Requête invalide.")};
const FieldRule kInvalidClientUuid{QStringLiteral("invalid_client_uuid"),
                                   QStringLiteral("Identifiant de commande invalide.")};
const FieldRule kInvalidLocalReference{QStringLiteral("invalid_local_reference"),
                                       QStringLiteral("Référence locale invalide.")};
const FieldRule kInvalidPrintMode{QStringLiteral("invalid_print_mode"), QStringLiteral("Mode d’impression invalide.")};
const FieldRule kInvalidOccurredAt{QStringLiteral("invalid_occurred_at"),
                                   QStringLiteral("Heure de commande invalide.")};
const FieldRule kInvalidPaymentMethod{QStringLiteral("invalid_payment_method"),
                                      QStringLiteral("Moyen de paiement inconnu.")};
const FieldRule kInvalidLanguage{QStringLiteral("invalid_language"), QStringLiteral("Langue d’impression invalide.")};
const FieldRule kInvalidFontSize{QStringLiteral("invalid_font_size"), QStringLiteral("Taille de police invalide.")};
const FieldRule kInvalidMode{QStringLiteral("invalid_ticket_number_mode"),
                             QStringLiteral("Mode de numérotation invalide.")};
const FieldRule kInvalidItem{QStringLiteral("invalid_item"), QStringLiteral("Article invalide.")};

// The fields each body may carry: exactly what the terminal sends.
const QStringList kPairingFields{QStringLiteral("name")};
// All three are optional here; login itself decides which combination signs someone in.
const QStringList kLoginFields{QStringLiteral("pin"), QStringLiteral("email"), QStringLiteral("password")};
const QStringList kOrderFields{QStringLiteral("client_uuid"),
                               QStringLiteral("table_id"),
                               QStringLiteral("service_mode"),
                               QStringLiteral("note"),
                               QStringLiteral("items"),
                               QStringLiteral("local_reference"),
                               QStringLiteral("preparation_print_mode"),
                               QStringLiteral("occurred_at")};
const QStringList kItemFields{QStringLiteral("item_id"), QStringLiteral("quantity"), QStringLiteral("options")};
const QStringList kPaymentFields{QStringLiteral("payment_method"), QStringLiteral("receipt_print_mode")};
const QStringList kConfirmationFields{QStringLiteral("table_id")};
const QStringList kLabelFields{QStringLiteral("language"), QStringLiteral("arabic_font_size")};
const QStringList kSettingsFields{QStringLiteral("ticket_number_mode")};

// Puts the API prefix in front of a route pattern, so the routes below are written relative to it.
QString path(const char *tail)
{
    return QLatin1String(WaiterEndpoints::kPrefix) + QLatin1String(tail);
}

// Order ids in paths are decimal; anything else names no order.
qint64 orderIdOf(const QString &text)
{
    // A value that is not a decimal integer, or that is too large for qint64, gives 404 instead of
    // 422.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        throw BackendRefusal::notFound(QStringLiteral("Commande introuvable."), QStringLiteral("order_not_found"));
    return id;
}

// Turns the orders into their JSON in the order the list gives them.
QJsonArray ordersJson(const QList<BackendOrder> &orders)
{
    QJsonArray list;
    for (const BackendOrder &order : orders)
        list.append(order.toJson());
    return list;
}

// Every single-order answer is wrapped as {"order": ...}, with 200 for an existing order and 201
// for a new one.
BackendAnswer orderAnswer(int status, const BackendOrder &order)
{
    return BackendAnswer::json(status, QJsonObject{{QStringLiteral("order"), order.toJson()}});
}

} // namespace

// The handlers capture `this`, so this object must live as long as the table. Paths of different
// lengths never clash: "/orders/kiosk" has two segments and "/orders/<id>/pay" three. A POST to
// "/orders/kiosk" therefore meets only the GET route and answers 405.
void WaiterEndpoints::addRoutes(RouteTable &routes)
{
    using Args = const QStringList &;
    // The three pairing routes need no token, since the terminal has none yet.
    routes.add("POST", path("/pair"), [this](const BackendRequest &r, Args) { return pairStart(r); });
    routes.add("GET", path("/pair/<uuid>"), [this](const BackendRequest &, Args a) { return pairStatus(a.at(0)); });
    routes.add("POST", path("/pair/<uuid>/claim"),
               [this](const BackendRequest &, Args a) { return pairClaim(a.at(0)); });
    routes.add("POST", path("/login"), [this](const BackendRequest &r, Args) { return login(r); });
    routes.add("POST", path("/logout"), [this](const BackendRequest &r, Args) { return logout(r); });
    routes.add("POST", path("/session/close"), [this](const BackendRequest &r, Args) { return closeSession(r); });
    routes.add("GET", path("/bootstrap"), [this](const BackendRequest &r, Args) { return bootstrap(r); });
    routes.add("GET", path("/tables"), [this](const BackendRequest &r, Args) { return tables(r); });
    routes.add("GET", path("/orders"), [this](const BackendRequest &r, Args) { return orders(r); });
    routes.add("POST", path("/orders"), [this](const BackendRequest &r, Args) { return createOrder(r); });
    routes.add("GET", path("/orders/kiosk"), [this](const BackendRequest &r, Args) { return kioskOrders(r); });
    routes.add("POST", path("/orders/<id>/pay"),
               [this](const BackendRequest &r, Args a) { return payOrder(r, a.at(0)); });
    routes.add("POST", path("/orders/<id>/confirm"),
               [this](const BackendRequest &r, Args a) { return confirmKioskOrder(r, a.at(0)); });
    routes.add("POST", path("/orders/<id>/labels"),
               [this](const BackendRequest &r, Args a) { return printLabels(r, a.at(0)); });
    routes.add("PUT", path("/settings"), [this](const BackendRequest &r, Args) { return updateSettings(r); });
}

BackendAnswer WaiterEndpoints::pairStart(const BackendRequest &request)
{
    // The terminal names itself; the name is shown to the manager who confirms the code.
    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kPairingFields, kInvalidBody);
    const QString name = jsonfields::cleanText(body, "name", kInvalidBody, kMaxIdentifierLength);
    if (name.isEmpty())
        throw BackendRefusal::invalid(kInvalidBody.message, kInvalidBody.code);
    // Under the autoConfirmPairing option the pairing is passed as already confirmed, so no
    // manager has to confirm the code.
    const PairingRegistry::Pairing pairing = m_state.pairings().start(name, m_state.options().autoConfirmPairing);
    return BackendAnswer::json(201, pairing.toJson());
}

BackendAnswer WaiterEndpoints::pairStatus(const QString &uuid)
{
    // An unknown uuid gives 404 pairing_not_found.
    const std::optional<PairingRegistry::Pairing> pairing = m_state.pairings().find(uuid);
    if (!pairing)
        throw BackendRefusal::notFound(QStringLiteral("Demande d’association introuvable."),
                                       QStringLiteral("pairing_not_found"));
    return BackendAnswer::json(200, pairing->toJson());
}

BackendAnswer WaiterEndpoints::pairClaim(const QString &uuid)
{
    // The token in this answer is the terminal token that login later expects as its bearer token.
    const PairingRegistry::Pairing pairing = m_state.pairings().claim(uuid);
    return BackendAnswer::json(
        200,
        QJsonObject{
            {QStringLiteral("token"), pairing.terminalToken},
            {QStringLiteral("client"), m_state.seed().client()},
            {QStringLiteral("terminal"),
             QJsonObject{{QStringLiteral("uuid"), pairing.terminalUuid}, {QStringLiteral("name"), pairing.name}}},
        });
}

BackendAnswer WaiterEndpoints::login(const BackendRequest &request)
{
    // Here the bearer token is the terminal's, not a staff session's: an unpaired terminal cannot
    // sign anyone in.
    const QString terminalToken = request.bearerToken();
    if (terminalToken.isEmpty())
        throw BackendRefusal(401, QStringLiteral("Ce terminal n’est pas associé."),
                             QStringLiteral("missing_terminal_token"));
    const std::optional<PairingRegistry::Terminal> terminal = m_state.pairings().terminalByToken(terminalToken);
    if (!terminal)
        throw BackendRefusal(401, QStringLiteral("Ce terminal n’est plus associé. Associez-le à nouveau."),
                             QStringLiteral("terminal_unpaired"));

    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kLoginFields, kInvalidBody);
    // The PIN is read with text, not cleanText, so it is compared as sent.
    const QString pin = jsonfields::text(body, "pin", kInvalidBody, kMaxIdentifierLength);
    const QJsonValue emailValue = body.value(QLatin1String("email"));
    const QJsonValue passwordValue = body.value(QLatin1String("password"));
    // E-mail and password may be absent or null, which both read as empty. Any other non-string
    // type is a malformed body.
    for (const QJsonValue &value : {emailValue, passwordValue}) {
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            throw BackendRefusal::invalid(kInvalidBody.message, kInvalidBody.code);
    }
    const QString email = emailValue.toString();
    const QString password = passwordValue.toString();
    // Every credential given must be right: a right PIN does not excuse a wrong password.
    const std::optional<StaffMember> byPin = pin.isEmpty() ? std::nullopt : m_state.staffByPin(pin);
    const bool withEmail = !email.isEmpty() || !password.isEmpty();
    const std::optional<StaffMember> byEmail = withEmail ? m_state.staffByCredentials(email, password) : std::nullopt;
    std::optional<StaffMember> staff = pin.isEmpty() ? byEmail : byPin;
    if (!pin.isEmpty() && withEmail && (!byEmail || !byPin || byEmail->id() != byPin->id()))
        staff.reset();
    // A wrong PIN is a refused form (422), not rejected credentials of a session (401): the
    // terminal signs staff out on a 401.
    if (!staff)
        throw BackendRefusal::invalid(QStringLiteral("Identifiants incorrects."),
                                      QStringLiteral("invalid_credentials"));

    // Each login opens a new token; tokens from earlier logins stay active until they are ended or
    // closed.
    const QString token = m_state.sessions().open(staff->id());
    return BackendAnswer::json(
        200,
        QJsonObject{
            {QStringLiteral("token"), token},
            {QStringLiteral("waiter"), staff->profileJson()},
            {QStringLiteral("client"), m_state.seed().client()},
            {QStringLiteral("terminal"),
             QJsonObject{{QStringLiteral("uuid"), terminal->uuid}, {QStringLiteral("name"), terminal->name}}},
        });
}

BackendAnswer WaiterEndpoints::logout(const BackendRequest &request)
{
    // Resolving the session first makes a closed or unknown token answer 401 instead of succeeding
    // silently.
    static_cast<void>(signedIn(request));
    m_state.sessions().end(request.bearerToken());
    return BackendAnswer::json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Déconnecté.")}});
}

BackendAnswer WaiterEndpoints::closeSession(const BackendRequest &request)
{
    // Closing needs the close_session permission and closes every token of this staff member, the
    // current one included, so their next request answers session_closed.
    const StaffMember staff = signedIn(request);
    if (!staff.can(QStringLiteral("close_session")))
        throw BackendRefusal::forbidden();
    // Tokens of other staff members are not touched.
    m_state.sessions().closeFor(staff.id());
    return BackendAnswer::json(200,
                               QJsonObject{
                                   {QStringLiteral("message"), QStringLiteral("Session fermée.")},
                                   {QStringLiteral("closed_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                               });
}

BackendAnswer WaiterEndpoints::bootstrap(const BackendRequest &request)
{
    // Tables are built from the floor plan together with the current orders, and settings come
    // from the live state, so a changed ticket number mode shows here. The other sections are the
    // seed's as loaded.
    const StaffMember staff = signedIn(request);
    const RestaurantSeed &seed = m_state.seed();
    return BackendAnswer::json(200,
                               QJsonObject{
                                   {QStringLiteral("waiter"), staff.profileJson()},
                                   {QStringLiteral("client"), seed.client()},
                                   {QStringLiteral("tables"), m_state.floorPlan().toJson(m_state.orders())},
                                   {QStringLiteral("menus"), seed.menus()},
                                   {QStringLiteral("printer"), seed.printer()},
                                   {QStringLiteral("updates"), seed.updates()},
                                   {QStringLiteral("settings"), m_state.settings()},
                               });
}

BackendAnswer WaiterEndpoints::tables(const BackendRequest &request)
{
    static_cast<void>(signedIn(request));
    return BackendAnswer::json(200,
                               QJsonObject{
                                   {QStringLiteral("tables"), m_state.floorPlan().toJson(m_state.orders())},
                                   {QStringLiteral("settings"), m_state.settings()},
                               });
}

BackendAnswer WaiterEndpoints::orders(const BackendRequest &request)
{
    const StaffMember staff = signedIn(request);
    // No scope or "me" gives the caller's own orders. "all" gives every staff member's orders,
    // narrowed to one waiter by waiter_id. Any other scope is refused with invalid_scope.
    const QString scope = request.query.queryItemValue(QStringLiteral("scope"));
    std::optional<qint64> waiterId = staff.id();
    if (scope == QLatin1String("all")) {
        if (!staff.canViewAllOrders())
            throw BackendRefusal::forbidden();
        waiterId.reset();
        if (request.query.hasQueryItem(QStringLiteral("waiter_id"))) {
            bool ok = false;
            // A waiter_id that is not an integer, for example "x", is refused with 422 instead of
            // being ignored.
            waiterId = request.query.queryItemValue(QStringLiteral("waiter_id")).toLongLong(&ok);
            if (!ok)
                throw BackendRefusal::invalid(QStringLiteral("Serveur invalide."), QStringLiteral("invalid_waiter_id"));
        }
    } else if (!scope.isEmpty() && scope != QLatin1String("me")) {
        throw BackendRefusal::invalid(QStringLiteral("Portée invalide."), QStringLiteral("invalid_scope"));
    }
    return BackendAnswer::json(
        200, QJsonObject{{QStringLiteral("orders"), ordersJson(m_state.orders().staffOrders(waiterId))}});
}

BackendAnswer WaiterEndpoints::kioskOrders(const BackendRequest &request)
{
    static_cast<void>(signedIn(request));
    const QString pending = request.query.queryItemValue(QStringLiteral("pending"));
    // Only "1" and "true" mean pending; any other value, or none, lists every kiosk order.
    const bool awaitingOnly = pending == QLatin1String("1") || pending == QLatin1String("true");
    return BackendAnswer::json(
        200, QJsonObject{{QStringLiteral("orders"), ordersJson(m_state.orders().kioskOrders(awaitingOnly))}});
}

BackendAnswer WaiterEndpoints::createOrder(const BackendRequest &request)
{
    const StaffMember staff = signedIn(request);
    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kOrderFields, kInvalidBody);
    // Item keys are checked before anything else, so an unknown item field is refused even for a
    // re-sent order.
    for (const QJsonValue item : body.value(QLatin1String("items")).toArray())
        jsonfields::onlyKeys(item.toObject(), kItemFields, kInvalidItem);
    // Every submission carries the uuid the terminal made for it: without one, or with one of
    // another shape, the deduplication of re-sent orders cannot work.
    const QString clientUuid = jsonfields::uuid(body, "client_uuid", kInvalidClientUuid);
    // A submission seen before (the answer was lost, or the offline queue sends it again) gets
    // the order it created, never a second one.
    const std::optional<BackendOrder> known = m_state.orders().findByClientUuid(clientUuid);
    // The deduplication runs before the take_orders check, and a replay answers 200 where a new
    // order answers 201.
    if (known)
        return orderAnswer(200, *known);
    if (!staff.can(QStringLiteral("take_orders")))
        throw BackendRefusal::forbidden();

    // An empty tableId means the drafted order has no table, and the checks below then decide
    // whether this staff member may place it.
    BackendOrder order = m_state.draft(body);
    if (!order.tableId) {
        // For example, a waiter in "direct" work mode whose record has no booleans may order
        // without a table but may not take away.
        const bool allowed = order.serviceMode == kTakeAway ? staff.canTakeAway() : staff.canOrderWithoutTable();
        if (!allowed)
            throw BackendRefusal::forbidden();
    }
    order.clientUuid = clientUuid;
    // An absent local reference or print mode is accepted.
    order.localReference = jsonfields::cleanText(body, "local_reference", kInvalidLocalReference, kMaxIdentifierLength);
    order.preparationPrintMode = jsonfields::oneOf(body, "preparation_print_mode", kPrintModes, kInvalidPrintMode);
    // An order taken offline keeps the time it was taken.
    const QString occurredText = jsonfields::text(body, "occurred_at", kInvalidOccurredAt, kMaxIdentifierLength);
    // An empty occurred_at yields an invalid date and falls back to the current time. A non-empty
    // text that does not parse is refused.
    const QDateTime occurredAt = QDateTime::fromString(occurredText, Qt::ISODateWithMs);
    if (!occurredText.isEmpty() && !occurredAt.isValid())
        throw BackendRefusal::invalid(kInvalidOccurredAt.message, kInvalidOccurredAt.code);
    // A time sent with an offset is stored as the same instant in UTC.
    order.createdAt = occurredAt.isValid() ? occurredAt.toUTC() : QDateTime::currentDateTimeUtc();
    // The waiter is always the signed-in staff member; the body has no field for it.
    order.waiterId = staff.id();
    order.waiterName = staff.name();
    return orderAnswer(201, m_state.place(order));
}

BackendAnswer WaiterEndpoints::payOrder(const BackendRequest &request, const QString &orderId)
{
    const StaffMember staff = signedIn(request);
    // The permission is checked before the id is parsed, so staff without it get 403 even for a
    // malformed id.
    if (!staff.canAcceptPayment())
        throw BackendRefusal::forbidden();
    const qint64 id = orderIdOf(orderId);
    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kPaymentFields, kInvalidBody);
    const QString method = jsonfields::text(body, "payment_method", kInvalidPaymentMethod, kMaxIdentifierLength);
    // The method is checked against the state before the order is touched.
    m_state.requirePaymentMethod(method);
    const QString receiptPrintMode = jsonfields::oneOf(body, "receipt_print_mode", kPrintModes, kInvalidPrintMode);
    const BackendOrder paid = m_state.orders().pay(id, method, receiptPrintMode, QDateTime::currentDateTimeUtc());
    return orderAnswer(200, paid);
}

BackendAnswer WaiterEndpoints::confirmKioskOrder(const BackendRequest &request, const QString &orderId)
{
    const StaffMember staff = signedIn(request);
    const qint64 id = orderIdOf(orderId);
    // The table, or null to confirm the order without one: said, not left out.
    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kConfirmationFields, kInvalidBody);
    const QJsonValue tableValue = body.value(QLatin1String("table_id"));
    // An absent table_id is refused. Only an explicit null confirms the order without a table.
    if (tableValue.isUndefined())
        throw BackendRefusal::invalid(kInvalidBody.message, kInvalidBody.code);
    std::optional<qint64> tableId;
    if (!tableValue.isNull()) {
        // A table_id that is not an integer, or that names a table missing from the floor plan,
        // gives unknown_table.
        tableId = jsonfields::integerOf(tableValue);
        if (!tableId || !m_state.floorPlan().contains(*tableId))
            throw BackendRefusal::invalid(QStringLiteral("Table inconnue."), QStringLiteral("unknown_table"));
    }
    const QString tableName = tableId ? m_state.floorPlan().name(*tableId) : QString();
    const BackendOrder confirmed =
        m_state.orders().confirm(id, tableId, tableName, staff.id(), staff.name(), QDateTime::currentDateTimeUtc());
    // The table is seated only after confirm has returned, so an order that cannot be confirmed
    // leaves the floor plan as it was.
    if (tableId)
        m_state.floorPlan().seat(*tableId);
    return orderAnswer(200, confirmed);
}

BackendAnswer WaiterEndpoints::printLabels(const BackendRequest &request, const QString &orderId)
{
    const StaffMember staff = signedIn(request);
    if (!staff.can(QStringLiteral("print_labels")))
        throw BackendRefusal::forbidden();
    // The order is looked up before the body is checked, so a missing order answers 404 even with
    // a malformed body.
    const std::optional<BackendOrder> order = m_state.orders().find(orderIdOf(orderId));
    if (!order)
        throw BackendRefusal::notFound(QStringLiteral("Commande introuvable."), QStringLiteral("order_not_found"));
    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kLabelFields, kInvalidBody);
    const QString language = jsonfields::oneOf(body, "language", kLabelLanguages, kInvalidLanguage);
    // An empty language is refused, so the language is required and must be "fr", "ar" or "en".
    if (language.isEmpty())
        throw BackendRefusal::invalid(kInvalidLanguage.message, kInvalidLanguage.code);
    // The font size must fall within 8 to 72, and an empty result is refused too, so the field is
    // required.
    const std::optional<qint64> fontSize = jsonfields::integerIn(body, "arabic_font_size", 8, 72, kInvalidFontSize);
    if (!fontSize)
        throw BackendRefusal::invalid(kInvalidFontSize.message, kInvalidFontSize.code);
    // The request is only recorded in the order store; no label is printed here.
    m_state.orders().recordLabelRequest(QJsonObject{
        {QStringLiteral("order_id"), order->id},
        {QStringLiteral("language"), language},
        {QStringLiteral("arabic_font_size"), *fontSize},
        {QStringLiteral("staff_id"), staff.id()},
    });
    return BackendAnswer::json(200,
                               QJsonObject{{QStringLiteral("message"), QStringLiteral("Étiquettes envoyées.")},
                                           {QStringLiteral("order_id"), order->id}});
}

BackendAnswer WaiterEndpoints::updateSettings(const BackendRequest &request)
{
    const StaffMember staff = signedIn(request);
    if (!staff.canAccessSettings())
        throw BackendRefusal::forbidden();
    const QJsonObject body = request.jsonBody();
    jsonfields::onlyKeys(body, kSettingsFields, kInvalidBody);
    const QString mode = jsonfields::text(body, "ticket_number_mode", kInvalidMode, kMaxIdentifierLength);
    // Only "local" and "server" are accepted; an empty or absent mode is refused as well.
    if (mode != QLatin1String("local") && mode != QLatin1String("server"))
        throw BackendRefusal::invalid(QStringLiteral("Mode de numérotation invalide."),
                                      QStringLiteral("invalid_ticket_number_mode"));
    m_state.setTicketNumberMode(mode);
    // The answer carries the new mode and the settings read after the change.
    return BackendAnswer::json(
        200,
        QJsonObject{{QStringLiteral("ticket_number_mode"), mode}, {QStringLiteral("settings"), m_state.settings()}});
}

StaffMember WaiterEndpoints::signedIn(const BackendRequest &request) const
{
    // A closed token is reported before anything else, with session_closed, so the terminal can
    // tell a closed work session from a lost one.
    const StaffSessions::Lookup session = m_state.sessions().lookup(request.bearerToken());
    if (session.state == StaffSessions::State::Closed)
        throw BackendRefusal(401, QStringLiteral("Session fermée. Reconnectez-vous."),
                             QStringLiteral("session_closed"));
    const std::optional<StaffMember> staff = m_state.staff(session.staffId);
    // An unknown token gives staff id 0 and no staff member, and a token whose staff member is no
    // longer in the state gives no staff member either; both answer unauthenticated.
    if (session.state != StaffSessions::State::Active || !staff)
        throw BackendRefusal(401, QStringLiteral("Session expirée. Reconnectez-vous."),
                             QStringLiteral("unauthenticated"));
    return *staff;
}
