#include "models/localized_names.h"

#include <QDebug>
#include <QMutex>

#include <atomic>

namespace {

// The language codes met by this process, each under its number. A code, once given a number,
// never changes: it is read without a lock, and only adding one takes the lock.
class LanguageCodes
{
public:
    // The number of a code already met, or -1.
    [[nodiscard]] int find(QStringView code) const
    {
        const int count = m_count.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i) {
            if (m_codes[i] == code)
                return i;
        }
        return -1;
    }
    // The number of a code, given now if it is new; -1 when every number is taken.
    [[nodiscard]] int numberOf(const QString &code)
    {
        if (const int known = find(code); known >= 0)
            return known;
        QMutexLocker lock(&m_adding);
        // Another thread may have added it meanwhile.
        if (const int known = find(code); known >= 0)
            return known;
        const int count = m_count.load(std::memory_order_relaxed);
        if (count == LocalizedNames::kMostLanguageCodes)
            return -1;
        m_codes[count] = code;
        m_count.store(count + 1, std::memory_order_release);
        return count;
    }
    [[nodiscard]] const QString &code(int number) const { return m_codes[number]; }

private:
    QString m_codes[LocalizedNames::kMostLanguageCodes];
    std::atomic<int> m_count{0};
    QMutex m_adding;
};

LanguageCodes &languageCodes()
{
    static LanguageCodes codes;
    return codes;
}

} // namespace

LocalizedNames::Entry LocalizedNames::const_iterator::operator*() const
{
    const Stored &stored = m_names->m_entries.at(m_at);
    return {languageCodes().code(stored.code), stored.name};
}

LocalizedNames::LocalizedNames(std::initializer_list<Entry> entries)
{
    m_entries.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

qsizetype LocalizedNames::indexOf(int code) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).code == code)
            return i;
    }
    return -1;
}

QString LocalizedNames::value(QStringView language) const
{
    const int code = languageCodes().find(language);
    const qsizetype at = code < 0 ? -1 : indexOf(code);
    return at < 0 ? QString() : m_entries.at(at).name;
}

bool LocalizedNames::contains(QStringView language) const
{
    const int code = languageCodes().find(language);
    return code >= 0 && indexOf(code) >= 0;
}

void LocalizedNames::insert(const QString &language, const QString &name)
{
    LanguageCodes &codes = languageCodes();
    const int code = codes.numberOf(language);
    if (code < 0) {
        qWarning() << "too many language codes: the name under" << language << "is not kept";
        return;
    }
    if (const qsizetype at = indexOf(code); at >= 0) {
        m_entries[at].name = name;
        return;
    }
    // In the order of the codes' texts.
    qsizetype at = 0;
    while (at < m_entries.size() && codes.code(m_entries.at(at).code) < language)
        ++at;
    m_entries.insert(at, Stored{name, code});
}
