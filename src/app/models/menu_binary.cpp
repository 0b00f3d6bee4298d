#include "models/menu_binary.h"

#include <QSet>
#include <QtEndian>

#include <bit>

namespace MenuBinary {

namespace {

// Numbers are stored little-endian: ids and prices in 8 bytes, counts and lengths in 4, markers
// in 1. A text is its length in UTF-16 units (kNullText for a null text), then the units.
constexpr quint32 kNullText = 0xffffffff;

// How a name of a record is stored.
enum NameForm : quint8 {
    kOwnText = 0,    // its text follows
    kRecordName = 1, // the record's own name
};

// Optional values are stored behind a marker.
enum Presence : quint8 {
    kAbsent = 0,
    kPresent = 1,
};

class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) { }

    template <typename Number>
    void number(Number value)
    {
        const Number stored = qToLittleEndian(value);
        m_out.append(reinterpret_cast<const char *>(&stored), sizeof(stored));
    }
    void count(qsizetype value) { number(quint32(value)); }
    void marker(quint8 value) { m_out.append(char(value)); }
    void real(double value) { number(std::bit_cast<quint64>(value)); }

    void text(const QString &value)
    {
        if (value.isNull()) {
            number(kNullText);
            return;
        }
        count(value.size());
        const qsizetype at = m_out.size();
        m_out.resize(at + value.size() * 2);
        qToLittleEndian<char16_t>(value.utf16(), value.size(), m_out.data() + at);
    }

    void names(const LocalizedNames &names, const QString &ownName)
    {
        count(names.size());
        for (const auto &[language, name] : names) {
            text(language);
            const bool shared = !ownName.isEmpty() && name == ownName;
            marker(shared ? kRecordName : kOwnText);
            if (!shared)
                text(name);
        }
    }

    // The id, name and names every record begins with.
    template <typename Record>
    void named(const Record &record)
    {
        number(record.id);
        text(record.name);
        names(record.names, record.name);
    }

    void item(const WaiterItem &item)
    {
        named(item);
        marker(item.imageUrl ? kPresent : kAbsent);
        if (item.imageUrl)
            text(*item.imageUrl);
        marker(item.price ? kPresent : kAbsent);
        if (item.price)
            real(*item.price);
        count(item.optionIds.size());
        for (const qint64 id : item.optionIds)
            number(id);
    }

    void category(const WaiterCategory &category)
    {
        named(category);
        count(category.items.size());
        for (const WaiterItem &each : category.items)
            item(each);
    }

    void option(const MenuOption &option)
    {
        named(option);
        real(option.priceDelta);
    }

    void menu(const WaiterMenu &menu)
    {
        named(menu);
        count(menu.categories.size());
        for (const WaiterCategory &each : menu.categories)
            category(each);
        count(menu.options.size());
        for (const MenuOption &each : menu.options)
            option(each);
    }

private:
    QByteArray &m_out;
};

// Reads from the bytes in place. The first fault (a read beyond the end, a count or a length
// beyond what is left, an unknown marker, names not as write() stores them, one language code
// too many) fails the reader, and every later read gives zero.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) { }

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }

    template <typename Number>
    Number number()
    {
        if (!take(sizeof(Number)))
            return 0;
        return qFromLittleEndian<Number>(m_bytes.data() + m_at - qsizetype(sizeof(Number)));
    }
    double real() { return std::bit_cast<double>(number<quint64>()); }

    // A count of elements each taking at least `smallest` bytes: more than what is left fails.
    qsizetype count(qsizetype smallest)
    {
        const quint32 value = number<quint32>();
        if (qint64(value) * smallest > m_bytes.size() - m_at)
            m_ok = false;
        return m_ok ? qsizetype(value) : 0;
    }

    quint8 marker(quint8 highest)
    {
        const quint8 value = number<quint8>();
        if (value > highest)
            m_ok = false;
        return m_ok ? value : 0;
    }

    QString text()
    {
        const quint32 length = number<quint32>();
        if (!m_ok || length == kNullText)
            return {};
        if (!take(qsizetype(length) * 2))
            return {};
        // Allocated to its size: a text of the menu is never appended to.
        QString value(qsizetype(length), Qt::Uninitialized);
        qFromLittleEndian<char16_t>(m_bytes.data() + m_at - qsizetype(length) * 2, length, value.data());
        return value;
    }

    // The same language codes come back in every record: one text for each, and no more
    // different codes than kMostLanguageCodes.
    QString language()
    {
        const QString code = text();
        if (!m_ok)
            return {};
        if (const auto known = m_languages.constFind(code); known != m_languages.cend())
            return *known;
        if (m_languages.size() >= kMostLanguageCodes) {
            m_ok = false;
            return {};
        }
        m_languages.insert(code);
        return code;
    }

    // A record's names as write() stores them: in the order of their codes, each code once, and
    // a name equal to the record's own (non-empty) name always shared with it.
    LocalizedNames names(const QString &ownName)
    {
        LocalizedNames result;
        const qsizetype size = count(5); // an empty code and a marker
        result.reserve(size);
        QString previous;
        for (qsizetype i = 0; i < size && m_ok; ++i) {
            const QString code = language();
            if (i > 0 && !(previous < code))
                m_ok = false;
            const bool shared = marker(kRecordName) == kRecordName;
            const QString name = shared ? ownName : text();
            if (shared ? ownName.isEmpty() : (!ownName.isEmpty() && name == ownName))
                m_ok = false;
            if (!m_ok)
                break;
            result.insert(code, name);
            previous = code;
        }
        return result;
    }

    template <typename Record>
    void named(Record &record)
    {
        record.id = number<qint64>();
        record.name = text();
        record.names = names(record.name);
    }

    // A list of records, each read by `read`.
    template <typename Read>
    auto records(Read read) -> QList<decltype(read())>
    {
        QList<decltype(read())> result;
        const qsizetype size = count(kSmallestRecord);
        result.reserve(size);
        for (qsizetype i = 0; i < size && m_ok; ++i)
            result.append(read());
        return result;
    }

    WaiterItem item()
    {
        WaiterItem item;
        named(item);
        if (marker(kPresent) == kPresent)
            item.imageUrl = text();
        if (marker(kPresent) == kPresent)
            item.price = real();
        const qsizetype options = count(sizeof(qint64));
        item.optionIds.reserve(options);
        for (qsizetype i = 0; i < options && m_ok; ++i)
            item.optionIds.append(number<qint64>());
        return item;
    }

    WaiterCategory category()
    {
        WaiterCategory category;
        named(category);
        category.items = records([this] { return item(); });
        return category;
    }

    MenuOption option()
    {
        MenuOption option;
        named(option);
        option.priceDelta = real();
        return option;
    }

    WaiterMenu menu()
    {
        WaiterMenu menu;
        named(menu);
        menu.categories = records([this] { return category(); });
        menu.options = records([this] { return option(); });
        return menu;
    }

    // An id, a text's length and a count: no record takes fewer bytes.
    static constexpr qsizetype kSmallestRecord = 16;

private:
    // Moves past `size` bytes, or fails when fewer are left.
    bool take(qsizetype size)
    {
        if (!m_ok || size > m_bytes.size() - m_at) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
    QSet<QString> m_languages;
};

} // namespace

QByteArray write(const QList<WaiterMenu> &menus)
{
    QByteArray bytes;
    Writer writer(bytes);
    writer.count(menus.size());
    for (const WaiterMenu &menu : menus)
        writer.menu(menu);
    return bytes;
}

std::optional<QList<WaiterMenu>> read(QByteArrayView bytes)
{
    Reader reader(bytes);
    QList<WaiterMenu> menus = reader.records([&reader] { return reader.menu(); });
    if (!reader.ok() || !reader.atEnd())
        return std::nullopt;
    return menus;
}

} // namespace MenuBinary
