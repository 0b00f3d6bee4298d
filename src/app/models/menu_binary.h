#pragma once

#include "models/waiter_menu.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Menus in a compact binary form, read back far faster than their JSON: texts are stored as
// they are held in memory, and a name equal to the record's own name is stored once, so that
// it is shared again once read. Only for copies this program writes and reads itself: the form
// may change with any version (the caller stores a version beside it).
namespace MenuBinary {

[[nodiscard]] QByteArray write(const QList<WaiterMenu> &menus);
// The menus, or nothing when the bytes are not exactly a form that write() makes (cut short,
// trailing bytes, a count or a length beyond what is left).
[[nodiscard]] std::optional<QList<WaiterMenu>> read(QByteArrayView bytes);

} // namespace MenuBinary
