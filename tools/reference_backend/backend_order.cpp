/*
 * Turns one stored order into the JSON the backend sends, either as the full `order` object or as
 * the short entry of a table's open orders. Empty texts and invalid times are written as JSON null
 * rather than as "" or a bad date. A table or waiter appears as an {id, name} object only when its
 * id is set. Both outputs take their `status` from status(), which reads kiosk confirmation first
 * and the payment status second.
 */
#include "backend_order.h"

namespace {

QJsonValue textOrNull(const QString &text)
{
    // isEmpty() is true for both a null and an empty QString, so either one gives null.
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue timeOrNull(const QDateTime &time)
{
    // The time is converted to UTC before formatting, so every time in the answers is in the same
    // zone, whatever zone it was stored in.
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// {"id", "name"} of the order's table or waiter, or null.
QJsonValue idAndNameOrNull(const std::optional<qint64> &id, const QString &name)
{
    // When the id is absent the name is dropped, even if it is set. An id with an empty name still
    // gives an object whose name is "".
    if (!id)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("id"), *id}, {QStringLiteral("name"), name}};
}

} // namespace

QString BackendOrder::status() const
{
    // Confirmation is checked before payment. A kiosk order that is already paid but not yet
    // confirmed therefore reads "awaiting_confirmation", not "closed".
    if (isAwaitingConfirmation())
        return QStringLiteral("awaiting_confirmation");
    return isPaid() ? QStringLiteral("closed") : QStringLiteral("open");
}

QJsonObject BackendOrder::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("reference"), reference},
        {QStringLiteral("client_uuid"), textOrNull(clientUuid)},
        {QStringLiteral("server_reference"), serverReference},
        {QStringLiteral("local_reference"), textOrNull(localReference)},
        {QStringLiteral("status"), status()},
        {QStringLiteral("payment_status"), paymentStatus},
        {QStringLiteral("payment_method"), textOrNull(paymentMethod)},
        {QStringLiteral("paid_at"), timeOrNull(paidAt)},
        {QStringLiteral("total"), total},
        {QStringLiteral("items_count"), itemsCount},
        {QStringLiteral("note"), textOrNull(note)},
        {QStringLiteral("created_at"), timeOrNull(createdAt)},
        {QStringLiteral("items"), lines},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("service_mode"), textOrNull(serviceMode)},
        {QStringLiteral("preparation_print_mode"), textOrNull(preparationPrintMode)},
        {QStringLiteral("confirmed_at"), timeOrNull(confirmedAt)},
        {QStringLiteral("pickup_number"), pickupNumber ? QJsonValue(*pickupNumber) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("place_label"), textOrNull(placeLabel)},
    };
    json.insert(QStringLiteral("table"), idAndNameOrNull(tableId, tableName));
    json.insert(QStringLiteral("waiter"), idAndNameOrNull(waiterId, waiterName));
    // The kiosk terminal is an object carrying only its name, or null when there is no name, so a
    // waiter order always shows null here.
    json.insert(QStringLiteral("kiosk_terminal"),
                kioskTerminalName.isEmpty() ? QJsonValue(QJsonValue::Null)
                                            : QJsonValue(QJsonObject{{QStringLiteral("name"), kioskTerminalName}}));
    return json;
}

QJsonObject BackendOrder::openOrderJson() const
{
    // The status comes from the same status() as toJson(), so the two outputs never disagree for
    // one order.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("reference"), reference},
        {QStringLiteral("items_count"), itemsCount},
        {QStringLiteral("total"), total},
        {QStringLiteral("status"), status()},
        {QStringLiteral("waiter"), idAndNameOrNull(waiterId, waiterName)},
    };
}
