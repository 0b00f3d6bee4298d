#include "ui/product_catalog.h"

#include <QSet>
#include <QByteArrayMatcher>

#include <algorithm>

namespace {

// Between the names of one item, and after the last name of each item. Neither ever comes out
// of lower-casing nor is part of a longer UTF-8 sequence, and a search that holds one finds
// nothing.
constexpr char kSeparator = '\n';
constexpr char kItemEnd = '\x1e';

// The bytes of a text in UTF-8.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

// Appends a name in lower case and UTF-8. An item end inside a name would split the item in
// two: it becomes a space.
void appendLowered(QByteArray &haystack, const QString &name)
{
    QString lowered = name.toLower(); // the same text, not a copy, when already in lower case
    if (lowered.contains(QLatin1Char(kItemEnd)))
        lowered.replace(QLatin1Char(kItemEnd), u' ');
    haystack.append(lowered.toUtf8());
}

} // namespace

void ProductCatalog::setMenu(const WaiterMenu &menu, const QString &language)
{
    if (m_hasMenu && language == m_language && menu == m_menu)
        return;
    m_menu = menu;
    m_language = language;
    m_hasMenu = true;
    m_indexed = false;
    m_haystack.clear();
    m_starts.clear();
    m_categoryStarts.clear();
    m_repeatedIds.clear();
    m_recent.clear();
    m_recentSize = 0;
    m_lastNeedle.clear();
}

void ProductCatalog::prepareSearch()
{
    if (m_indexed)
        return;
    m_indexed = true;
    qsizetype length = 0;
    qsizetype count = 0;
    for (const WaiterCategory &category : m_menu.categories) {
        count += category.items.size();
        for (const WaiterItem &product : category.items) {
            // As laid out below: the label, then each other name after a separator.
            const QString label = product.label(m_language);
            length += utf8Size(label) + 1;
            for (const LocalizedNames::Entry &name : product.names) {
                if (name.second != label)
                    length += utf8Size(name.second) + 1;
            }
        }
    }
    // Lower-casing keeps the size but for a few letters, so this is nearly always the room used.
    m_haystack.reserve(length);
    m_starts.reserve(count);
    m_categoryStarts.reserve(m_menu.categories.size());
    QSet<qint64> seen;
    for (int c = 0; c < m_menu.categories.size(); ++c) {
        const WaiterCategory &category = m_menu.categories.at(c);
        m_categoryStarts.append(int(m_starts.size()));
        for (int i = 0; i < category.items.size(); ++i) {
            const WaiterItem &product = category.items.at(i);
            if (seen.contains(product.id))
                m_repeatedIds.insert(product.id);
            seen.insert(product.id);
            m_starts.append(quint32(m_haystack.size()));
            const QString label = product.label(m_language);
            appendLowered(m_haystack, label);
            for (const LocalizedNames::Entry &name : product.names) {
                if (name.second != label) {
                    m_haystack.append(kSeparator);
                    appendLowered(m_haystack, name.second);
                }
            }
            m_haystack.append(kItemEnd);
        }
    }
    if (m_haystack.capacity() - m_haystack.size() > m_haystack.size() / 16)
        m_haystack.squeeze(); // letters that grew past the room reserved
}

QList<ProductCatalog::Entry> ProductCatalog::products(std::optional<qint64> categoryId, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QList<Entry> result;
    if (needle.isEmpty()) {
        for (int c = 0; c < m_menu.categories.size(); ++c) {
            const WaiterCategory &category = m_menu.categories.at(c);
            if (categoryId && category.id != *categoryId)
                continue;
            for (int i = 0; i < category.items.size(); ++i)
                result.append(Entry{c, i});
        }
        return result;
    }
    if (needle.contains(QLatin1Char(kSeparator)) || needle.contains(QLatin1Char(kItemEnd)))
        return result; // no single name holds a line break

    prepareSearch();
    const QList<int> places = search(needle);
    result.reserve(places.size());
    QSet<qint64> listed; // only for ids listed in several categories
    for (const int place : places) {
        const Entry entry = entryAt(place);
        if (!m_repeatedIds.isEmpty()) {
            const qint64 id = item(entry).id;
            if (m_repeatedIds.contains(id)) {
                if (listed.contains(id))
                    continue;
                listed.insert(id);
            }
        }
        result.append(entry);
    }
    return result;
}

QList<int> ProductCatalog::search(const QString &needle)
{
    if (const auto known = m_recent.constFind(needle); known != m_recent.constEnd()) {
        m_lastNeedle = needle;
        return *known;
    }
    const QByteArray bytes = needle.toUtf8();
    QList<int> places;
    const auto narrowed = m_recent.constFind(m_lastNeedle);
    if (!m_lastNeedle.isEmpty() && needle.contains(m_lastNeedle) && narrowed != m_recent.constEnd()) {
        // Whatever holds the longer query holds the shorter one too.
        for (const int place : *narrowed) {
            if (holds(place, bytes))
                places.append(place);
        }
    } else if (needle.size() == 1) {
        // One letter is in most names: look for it item by item, stopping at its first place.
        for (int place = 0; place < m_starts.size(); ++place) {
            if (bytes.size() == 1 ? slice(place).contains(bytes.front()) : holds(place, bytes))
                places.append(place);
        }
    } else {
        // A longer query is rare: find its places in the whole text, skipping to the next item
        // after each one.
        const QByteArrayMatcher matcher(bytes);
        int place = 0;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = matcher.indexIn(m_haystack, from);
            if (at < 0)
                break;
            while (place + 1 < m_starts.size() && m_starts.at(place + 1) <= at)
                ++place;
            places.append(place);
            if (place + 1 >= m_starts.size())
                break;
            from = m_starts.at(place + 1);
        }
    }
    remember(needle, places);
    return places;
}

ProductCatalog::Entry ProductCatalog::entryAt(int place) const
{
    // The last category that begins at or before the place (empty categories begin where the
    // next one does).
    const auto after = std::upper_bound(m_categoryStarts.cbegin(), m_categoryStarts.cend(), place);
    const int category = int(after - m_categoryStarts.cbegin()) - 1;
    return Entry{category, place - m_categoryStarts.at(category)};
}

QByteArrayView ProductCatalog::slice(int place) const
{
    const qsizetype start = m_starts.at(place);
    const qsizetype end = place + 1 < m_starts.size() ? qsizetype(m_starts.at(place + 1)) : m_haystack.size();
    return QByteArrayView(m_haystack).sliced(start, end - start);
}

bool ProductCatalog::holds(int place, QByteArrayView needle) const
{
    // The last byte is looked for with the vectorised single-byte search, then the bytes before
    // it compared in place: faster than a string search on these short names. The last byte,
    // since every Arabic letter begins with one of a few bytes.
    const QByteArrayView names = slice(place);
    const char last = needle.back();
    const QByteArrayView head = needle.chopped(1);
    for (qsizetype at = names.indexOf(last, head.size()); at >= 0; at = names.indexOf(last, at + 1)) {
        if (names.sliced(at - head.size(), head.size()) == head)
            return true;
    }
    return false;
}

void ProductCatalog::remember(const QString &needle, const QList<int> &places)
{
    // When the memory is full, the answers to the beginnings of this query stay, since
    // erasing it comes back to them.
    if (m_recentSize + places.size() > kMostRememberedPlaces) {
        for (auto known = m_recent.begin(); known != m_recent.end();) {
            if (needle.startsWith(known.key())) {
                ++known;
                continue;
            }
            m_recentSize -= known->size();
            known = m_recent.erase(known);
        }
    }
    if (m_recentSize + places.size() > kMostRememberedPlaces) {
        m_recent.clear();
        m_recentSize = 0;
    }
    m_recent.insert(needle, places);
    m_recentSize += places.size();
    m_lastNeedle = needle;
}

const WaiterItem &ProductCatalog::item(Entry entry) const
{
    return m_menu.categories.at(entry.category).items.at(entry.item);
}
