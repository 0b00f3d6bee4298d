/*
 * Converts order request lines to and from JSON for the offline queue, and reads strictly.
 * fromJson refuses any field the terminal would not write, and orderRequestLinesOf refuses a whole
 * array when one line fails. Each integer is checked as a whole number before the shared reader
 * takes it, so 2.5 or "3" gives nothing rather than a truncated or zero value.
 */
#include "models/order_request_line.h"

#include "models/json_read.h"

#include <cmath>

namespace {

const QString kRequestItemId = QStringLiteral("item_id");
const QString kRequestQuantity = QStringLiteral("quantity");
const QString kRequestOptions = QStringLiteral("options");

// A whole number in range; the shared reader truncates fractions, which a line never holds.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // A non-number or a fractional value fails here, while 3.0 passes and goes on to
    // integerOrNothing.
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return JsonRead::integerOrNothing(value);
}

} // namespace

QJsonObject OrderRequestLine::toJson() const
{
    QJsonArray options;
    for (const qint64 id : optionIds)
        options.append(id);
    return QJsonObject{{kRequestItemId, itemId}, {kRequestQuantity, quantity}, {kRequestOptions, options}};
}

std::optional<OrderRequestLine> OrderRequestLine::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const std::optional<qint64> itemId = wholeNumber(json.value(kRequestItemId));
    const QJsonValue quantityValue = json.value(kRequestQuantity);
    const std::optional<qint64> quantity =
        quantityValue.isUndefined() ? std::optional<qint64>(1) : wholeNumber(quantityValue);
    // The range is checked before the narrowing cast: 0 or 1000 fail, so static_cast<int> never
    // loses digits.
    if (!itemId || !quantity || *quantity < 1 || *quantity > kMaxQuantity)
        return std::nullopt;
    OrderRequestLine line{.itemId = *itemId, .quantity = static_cast<int>(*quantity)};
    const QJsonValue options = json.value(kRequestOptions);
    if (options.isUndefined())
        return line;
    // Options that are present but not an array, such as null, refuse the line.
    if (!options.isArray())
        return std::nullopt;
    for (const QJsonValue &option : options.toArray()) {
        const std::optional<qint64> id = wholeNumber(option);
        if (!id)
            return std::nullopt;
        line.optionIds.append(*id);
    }
    return line;
}

QJsonArray toJsonArray(const QList<OrderRequestLine> &lines)
{
    QJsonArray array;
    for (const OrderRequestLine &line : lines)
        array.append(line.toJson());
    return array;
}

std::optional<QList<OrderRequestLine>> orderRequestLinesOf(const QJsonArray &array)
{
    QList<OrderRequestLine> lines;
    lines.reserve(array.size());
    for (const QJsonValue &value : array) {
        std::optional<OrderRequestLine> line = OrderRequestLine::fromJson(value);
        if (!line)
            return std::nullopt;
        lines.append(std::move(*line));
    }
    return lines;
}
