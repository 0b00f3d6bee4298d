#pragma once

#include "models/waiter_menu.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>

#include <optional>

// The binary copy of the cached bootstrap document, kept beside its JSON file so that a start
// from the cache neither parses 6 MB of text nor turns 20,000 items into records: the menus are
// stored as records (MenuBinary), the rest of the document as compact JSON. The JSON file stays
// the document of record; the copy names the JSON file it was made from (size and time of its
// last change) and carries a checksum, so that a copy of another file, or a damaged one, is
// never taken for it.
namespace BootstrapCopy {

// The JSON file a copy was made from.
struct Source
{
    qint64 size = 0;
    qint64 modifiedMs = 0; // milliseconds since the epoch, UTC
    bool operator==(const Source &) const = default;
};

// What a copy gives back: the document without its menus, and the menus as records.
struct Content
{
    QJsonObject document;
    QList<WaiterMenu> menus;
};

// A copy of `document`, whose `menus` were read as `menus`.
[[nodiscard]] QByteArray write(const QJsonObject &document, const QList<WaiterMenu> &menus, const Source &source);
// The content of a copy made from that source, or nothing for anything else: a copy of another
// source, of another version of this form, cut short, damaged, or not a copy at all.
[[nodiscard]] std::optional<Content> read(QByteArrayView bytes, const Source &source);

} // namespace BootstrapCopy
