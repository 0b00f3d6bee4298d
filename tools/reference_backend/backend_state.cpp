/*
 * Holds the backend's in-memory world: the catalog, tables, orders, pairings, sessions, releases,
 * fault and settings, all rebuilt from the seed by reset(). Incoming orders go through draft(), or
 * kioskDraft() for the kiosk, which check and price them without storing anything. place() then
 * stores the order, clearing its table's reservation and numbering it by the current
 * ticket_number_mode. At reset, the seed's own orders are put through the same draft-then-place
 * path. A refusal during that step becomes a std::runtime_error, so a seed that does not fit
 * together fails to load.
 */
#include "backend_state.h"

#include "backend_refusal.h"
#include "json_fields.h"

#include <QJsonArray>
#include <QJsonValue>

#include <stdexcept>

namespace {

const QString kTakeAway = QStringLiteral("takeaway");
const QStringList kServiceModes{kTakeAway, QStringLiteral("dine_in")};
const jsonfields::FieldRule kNoteRule{QStringLiteral("invalid_note"), QStringLiteral("Note invalide ou trop longue.")};
const jsonfields::FieldRule kServiceModeRule{QStringLiteral("invalid_service_mode"),
                                             QStringLiteral("Mode de service invalide.")};
constexpr qsizetype kMaxNoteLength = 500;

// An absent or null value gives an empty text, and a value of any type other than a string is
// refused with invalid_body. The result is trimmed, so "   " comes back empty and then takes the
// callers' defaults.
QString optionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw BackendRefusal::invalid(QStringLiteral("Requête invalide."), QStringLiteral("invalid_body"));
    return value.toString().trimmed();
}

QDateTime minutesAgo(const QJsonObject &json)
{
    // A missing minutes_ago reads as 0, which gives the current time. A value of 15 moves the time
    // 900 seconds into the past.
    return QDateTime::currentDateTimeUtc().addSecs(-60 * json.value(QLatin1String("minutes_ago")).toInteger());
}

} // namespace

BackendState::BackendState(RestaurantSeed seed, BackendOptions options) : m_seed(std::move(seed)), m_options(options)
{
    // reset() runs here, so seed orders that do not price or seat make the constructor throw.
    reset();
}

void BackendState::reset()
{
    // The catalog and floor plan are rebuilt before placeSeedOrders(), which drafts against them.
    // The settings are rebuilt before it too, because place() reads ticket_number_mode.
    m_catalog = MenuCatalog(m_seed.menus());
    m_floorPlan = FloorPlan(m_seed.tables());
    m_orders = OrderBook();
    m_pairings = PairingRegistry();
    m_sessions = StaffSessions();
    m_releases = ReleaseFeed();
    m_fault = FaultMode();
    m_settings = m_seed.settings();
    placeSeedOrders();
}

void BackendState::setTicketNumberMode(const QString &mode)
{
    // The mode lasts only until the next reset(), which restores the seed's settings.
    m_settings.insert(QStringLiteral("ticket_number_mode"), mode);
}

std::optional<StaffMember> BackendState::staff(qint64 id) const
{
    // Scans the seed's staff and returns the first member with that id; the current sessions are
    // not consulted.
    for (const StaffMember &member : m_seed.staff()) {
        if (member.id() == id)
            return member;
    }
    return std::nullopt;
}

std::optional<StaffMember> BackendState::staffByPin(const QString &pin) const
{
    for (const StaffMember &member : m_seed.staff()) {
        if (member.matchesPin(pin))
            return member;
    }
    return std::nullopt;
}

std::optional<StaffMember> BackendState::staffByCredentials(const QString &email, const QString &password) const
{
    for (const StaffMember &member : m_seed.staff()) {
        if (member.matchesCredentials(email, password))
            return member;
    }
    return std::nullopt;
}

void BackendState::requirePaymentMethod(const QString &key) const
{
    for (const QJsonValue method : m_seed.client().value(QLatin1String("payment_methods")).toArray()) {
        // An empty key never matches, so an empty payment method falls through to the same 422
        // refusal as an unknown one.
        if (!key.isEmpty() && method.toObject().value(QLatin1String("key")).toString() == key)
            return;
    }
    throw BackendRefusal::invalid(QStringLiteral("Moyen de paiement inconnu."),
                                  QStringLiteral("invalid_payment_method"));
}

BackendOrder BackendState::draft(const QJsonObject &json) const
{
    BackendOrder order;
    const MenuCatalog::Priced priced = m_catalog.price(json.value(QLatin1String("items")));
    order.lines = priced.lines;
    order.total = priced.total;
    order.itemsCount = priced.itemsCount;

    const QJsonValue tableValue = json.value(QLatin1String("table_id"));
    // An absent or null table_id means the order has no table. Any other value that is not an
    // integer, or that names a table not on the plan, is refused as unknown_table.
    if (!tableValue.isUndefined() && !tableValue.isNull()) {
        const std::optional<qint64> tableId = jsonfields::integerOf(tableValue);
        if (!tableId || !m_floorPlan.contains(*tableId))
            throw BackendRefusal::invalid(QStringLiteral("Table inconnue."), QStringLiteral("unknown_table"));
        order.tableId = tableId;
        order.tableName = m_floorPlan.name(*tableId);
        // A table serves one menu: an item of another one is not on its card.
        const std::optional<qint64> menu = m_floorPlan.menuId(*tableId);
        for (const QJsonValue line : std::as_const(order.lines)) {
            const QJsonObject priced = line.toObject();
            // The menu check runs only when the table names a menu. A table without a menu_id
            // accepts items from any menu. The refusal message names the offending item.
            if (menu && m_catalog.menuOf(priced.value(QLatin1String("menu_item_id")).toInteger()) != menu)
                throw BackendRefusal::invalid(QStringLiteral("%1 n’est pas à la carte de cette table.")
                                                  .arg(priced.value(QLatin1String("name")).toString()),
                                              QStringLiteral("item_not_on_menu"));
        }
    }
    order.note = jsonfields::cleanText(json, "note", kNoteRule, kMaxNoteLength, jsonfields::Breaks::Allowed);
    order.serviceMode = jsonfields::oneOf(json, "service_mode", kServiceModes, kServiceModeRule);
    // A place label is set only for orders without a table. "takeaway" gives the take-away label,
    // and any other mode, including an empty one, gives the dine-in label.
    if (!order.tableId)
        order.placeLabel =
            order.serviceMode == kTakeAway ? QStringLiteral("À emporter") : QStringLiteral("Commande sur place");
    return order;
}

BackendOrder BackendState::kioskDraft(const QJsonObject &json, const QDateTime &createdAt) const
{
    // Kiosk orders come without a table; staff seat them when they confirm.
    QJsonObject common = json;
    // Removing table_id means draft() neither seats a kiosk order nor checks its items against a
    // table's menu.
    common.remove(QLatin1String("table_id"));
    BackendOrder order = draft(common);
    order.channel = QStringLiteral("kiosk");
    // This replaces the label draft() set from the service mode; a missing or blank place_label
    // falls back to the kiosk's own default.
    order.placeLabel = optionalText(json, "place_label");
    if (order.placeLabel.isEmpty())
        order.placeLabel = QStringLiteral("Sur place");
    order.kioskTerminalName = optionalText(json, "kiosk_terminal");
    if (order.kioskTerminalName.isEmpty())
        order.kioskTerminalName = QStringLiteral("Borne");
    const std::optional<qint64> pickupNumber = jsonfields::integerOf(json.value(QLatin1String("pickup_number")));
    if (pickupNumber)
        order.pickupNumber = static_cast<int>(*pickupNumber);
    order.paymentMethod = optionalText(json, "payment_method");
    // A kiosk order that names a payment method is validated and counts as paid at its creation
    // time. Without a method it stays at the default "unpaid".
    if (!order.paymentMethod.isEmpty()) {
        requirePaymentMethod(order.paymentMethod);
        order.paymentStatus = QStringLiteral("paid");
        order.paidAt = createdAt;
    }
    order.createdAt = createdAt;
    return order;
}

BackendOrder BackendState::place(BackendOrder order)
{
    if (order.tableId)
        m_floorPlan.seat(*order.tableId);
    // The mode is read on every call, so setTicketNumberMode() takes effect from the next placed
    // order.
    const bool local = m_settings.value(QLatin1String("ticket_number_mode")).toString() == QLatin1String("local");
    return m_orders.add(std::move(order), local ? OrderBook::Numbering::Local : OrderBook::Numbering::Server);
}

void BackendState::placeSeedOrders()
{
    // A seed that does not price is a broken file, not a refused request.
    try {
        for (const QJsonValue value : m_seed.orders()) {
            const QJsonObject json = value.toObject();
            BackendOrder order = draft(json);
            // A missing waiter_id reads as 0, so the order gets a waiter only if some staff member
            // has that id.
            const std::optional<StaffMember> waiter = staff(json.value(QLatin1String("waiter_id")).toInteger());
            if (waiter) {
                order.waiterId = waiter->id();
                order.waiterName = waiter->name();
            }
            order.createdAt = minutesAgo(json);
            // Payment needs the id the order book assigns, which only the returned copy carries.
            const BackendOrder placed = place(order);
            const QString method = optionalText(json, "payment_method");
            if (!method.isEmpty()) {
                requirePaymentMethod(method);
                // The seed order is marked paid at its own creation time, with an empty third
                // argument.
                m_orders.pay(placed.id, method, QString(), order.createdAt);
            }
        }
        for (const QJsonValue value : m_seed.kioskOrders()) {
            const QJsonObject json = value.toObject();
            place(kioskDraft(json, minutesAgo(json)));
        }
    } catch (const BackendRefusal &refusal) {
        // The prefix and message say which part of the seed failed. Re-throwing as a plain
        // runtime_error takes it outside the request refusal path.
        throw std::runtime_error(("open orders of the seed: " + refusal.message()).toStdString());
    }
}
