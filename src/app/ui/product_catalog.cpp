#include "ui/product_catalog.h"

#include <QSet>

void ProductCatalog::setMenu(const WaiterMenu &menu, const QString &language)
{
    if (m_built && language == m_language && menu == m_menu)
        return;
    m_menu = menu;
    m_language = language;
    m_built = true;
    m_searchable.clear();
    for (int c = 0; c < m_menu.categories.size(); ++c) {
        const WaiterCategory &category = m_menu.categories.at(c);
        for (int i = 0; i < category.items.size(); ++i) {
            const WaiterItem &product = category.items.at(i);
            Searchable searchable{Entry{c, i}, product.id, {product.label(language).toLower()}};
            for (const QString &name : product.names) {
                const QString lowered = name.toLower();
                if (!searchable.texts.contains(lowered))
                    searchable.texts.append(lowered);
            }
            m_searchable.append(std::move(searchable));
        }
    }
}

QList<ProductCatalog::Entry> ProductCatalog::products(std::optional<qint64> categoryId, const QString &query) const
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
    QSet<qint64> listed;
    for (const Searchable &searchable : m_searchable) {
        bool found = false;
        for (const QString &text : searchable.texts) {
            if (text.contains(needle)) {
                found = true;
                break;
            }
        }
        if (!found || listed.contains(searchable.id))
            continue;
        listed.insert(searchable.id);
        result.append(searchable.entry);
    }
    return result;
}

const WaiterItem &ProductCatalog::item(Entry entry) const
{
    return m_menu.categories.at(entry.category).items.at(entry.item);
}
