#pragma once

#include "models/waiter_menu.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The products of one menu as the order screen lists them, with a search index so that a
// search over tens of thousands of items stays well inside one frame per keystroke: every
// item's names, in lower case, are laid end to end in one UTF-8 text, searched in one pass
// (a Latin name takes about half the room it takes in UTF-16).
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

    // How many item places the answers to recent queries may hold together (1.6 MB): twenty
    // answers listing every item of a 20,000-item menu, so that erasing a long query finds
    // its earlier answers again.
    static constexpr qsizetype kMostRememberedPlaces = 400000;

    // Takes the menu; the same menu and language again cost nothing. The search index is
    // built on the first search, or earlier through prepareSearch().
    void setMenu(const WaiterMenu &menu, const QString &language);
    [[nodiscard]] const WaiterMenu &menu() const { return m_menu; }
    // Builds the search index now, if it is not built yet.
    void prepareSearch();
    [[nodiscard]] bool searchPrepared() const { return m_indexed; }

    // Empty query (after trimming): the category's items, or with no category every item of
    // every category in menu order (an item listed in two categories comes twice). Otherwise
    // the category is ignored and every item whose name in the language, or any of its
    // per-language names, contains the query ignoring letter case is listed once, at its
    // first occurrence.
    [[nodiscard]] QList<Entry> products(std::optional<qint64> categoryId, const QString &query);
    [[nodiscard]] const WaiterItem &item(Entry entry) const;

private:
    WaiterMenu m_menu;
    QString m_language;
    bool m_hasMenu = false;
    bool m_indexed = false;
    // Each item's names in lower case and UTF-8, separated by line feeds and ended by a
    // record separator, item after item in menu order. A query's UTF-8 bytes match there only
    // at the beginning of a character.
    QByteArray m_haystack;
    QList<quint32> m_starts;     // where each item's names begin in the haystack
    QList<int> m_categoryStarts; // the place of each category's first item
    QSet<qint64> m_repeatedIds;  // ids listed in more than one category

    // The places (indexes into m_starts) that matched recent queries: typing on narrows the
    // last answer, erasing finds an earlier one.
    QHash<QString, QList<int>> m_recent;
    qsizetype m_recentSize = 0;
    QString m_lastNeedle;

    [[nodiscard]] QList<int> search(const QString &needle);
    // The item at that place (an index into m_starts).
    [[nodiscard]] Entry entryAt(int place) const;
    // The names of the item at that place, in lower case.
    [[nodiscard]] QByteArrayView slice(int place) const;
    // Whether the names of the item at that place hold the needle (UTF-8).
    [[nodiscard]] bool holds(int place, QByteArrayView needle) const;
    void remember(const QString &needle, const QList<int> &places);
};
