#pragma once

#include "models/waiter_menu.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The products of one menu as the order screen lists them, with a search index built once
// per menu and language so that a search over tens of thousands of items stays well inside
// one frame per keystroke.
class ProductCatalog
{
public:
    // A product's place in the menu.
    struct Entry
    {
        int category = 0;
        int item = 0;
        bool operator==(const Entry &) const = default;
    };

    // Rebuilds the index; the same menu and language again cost nothing.
    void setMenu(const WaiterMenu &menu, const QString &language);
    [[nodiscard]] const WaiterMenu &menu() const { return m_menu; }

    // Empty query (after trimming): the category's items, or with no category every item of
    // every category in menu order (an item listed in two categories comes twice). Otherwise
    // the category is ignored and every item whose name in the language, or any of its
    // per-language names, contains the query ignoring letter case is listed once, at its
    // first occurrence.
    [[nodiscard]] QList<Entry> products(std::optional<qint64> categoryId, const QString &query) const;
    [[nodiscard]] const WaiterItem &item(Entry entry) const;

private:
    struct Searchable
    {
        Entry entry;
        qint64 id = 0;
        QStringList texts; // in lower case
    };

    WaiterMenu m_menu;
    QString m_language;
    bool m_built = false;
    QList<Searchable> m_searchable;
};
