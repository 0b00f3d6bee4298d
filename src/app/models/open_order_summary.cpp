/*
 * Reads an open order's id and item count from its JSON object.
 */
#include "models/open_order_summary.h"

#include "models/json_read.h"

OpenOrderSummary OpenOrderSummary::fromJson(const QJsonObject &json)
{
    OpenOrderSummary summary;
    summary.id = JsonRead::int64(json, "id");
    summary.itemsCount = JsonRead::int32(json, "items_count");
    return summary;
}
