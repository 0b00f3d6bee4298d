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

// Different language codes a copy may hold, far more than any menu has: read() refuses a copy
// with more (the caller then reads the menus from their JSON, as for any refused copy).
constexpr qsizetype kMostLanguageCodes = 256;

[[nodiscard]] QByteArray write(const QList<WaiterMenu> &menus);
// The menus, or nothing when the bytes are not exactly a form that write() makes (cut short,
// trailing bytes, a count or a length beyond what is left, an unknown marker, a record's names
// not in the strict order of their codes, a name equal to the record's own name not shared
// with it or a shared name for a record without one) or hold more than kMostLanguageCodes
// different language codes.
[[nodiscard]] std::optional<QList<WaiterMenu>> read(QByteArrayView bytes);

} // namespace MenuBinary
