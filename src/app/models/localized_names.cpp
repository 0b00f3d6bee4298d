#include "models/localized_names.h"

#include <algorithm>

LocalizedNames::LocalizedNames(std::initializer_list<Entry> entries)
{
    m_entries.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

LocalizedNames::const_iterator LocalizedNames::lowerBound(QStringView language) const
{
    return std::lower_bound(m_entries.cbegin(), m_entries.cend(), language,
                            [](const Entry &entry, QStringView code) { return QStringView(entry.first) < code; });
}

QString LocalizedNames::value(QStringView language) const
{
    const const_iterator found = lowerBound(language);
    if (found == m_entries.cend() || found->first != language)
        return {};
    return found->second;
}

bool LocalizedNames::contains(QStringView language) const
{
    const const_iterator found = lowerBound(language);
    return found != m_entries.cend() && found->first == language;
}

void LocalizedNames::insert(const QString &language, const QString &name)
{
    const qsizetype at = lowerBound(language) - m_entries.cbegin();
    if (at < m_entries.size() && m_entries.at(at).first == language)
        m_entries[at].second = name;
    else
        m_entries.insert(at, Entry{language, name});
}
