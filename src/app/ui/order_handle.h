#pragma once

#include "models/waiter_order.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

// Orders travel between the view-models through QML as opaque values.
Q_DECLARE_METATYPE(WaiterOrder)

// The order a value holds, or nothing when it holds none.
[[nodiscard]] inline std::optional<WaiterOrder> orderFrom(const QVariant &value)
{
    if (!value.canConvert<WaiterOrder>() || value.metaType() != QMetaType::fromType<WaiterOrder>())
        return std::nullopt;
    return value.value<WaiterOrder>();
}
