#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <iterator>
#include <utility>

// A record's names by language code ("fr" -> "Thé"), held as a flat list of (language, name)
// pairs in the order of their codes: one block for the two or three languages of a record, where
// a map takes a node for each (a menu of 20,000 items holds 40,000 names). The codes themselves
// are held once for the process; each pair keeps the number of its code.
class LocalizedNames
{
public:
    using Entry = std::pair<QString, QString>; // language code, name

    // Reads the pairs in the order of their codes; each is made as it is read.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        [[nodiscard]] Entry operator*() const;
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        friend class LocalizedNames;
        const_iterator(const LocalizedNames *names, qsizetype at) : m_names(names), m_at(at) { }
        const LocalizedNames *m_names = nullptr;
        qsizetype m_at = 0;
    };

    // How many different language codes a process keeps. Past them, names under a new code are
    // not kept (a warning says so): no menu comes near it.
    static constexpr int kMostLanguageCodes = 1024;

    LocalizedNames() = default;
    // A language given twice keeps its last name, as inserting them in turn would.
    LocalizedNames(std::initializer_list<Entry> entries);

    // The name stored for that language (as stored, possibly empty), or a null text when none is.
    [[nodiscard]] QString value(QStringView language) const;
    [[nodiscard]] bool contains(QStringView language) const;
    // Sets the name of that language, replacing the one it had.
    void insert(const QString &language, const QString &name);
    // Room for that many languages; squeeze() gives back what was not used.
    void reserve(qsizetype count) { m_entries.reserve(count); }
    void squeeze() { m_entries.squeeze(); }

    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, m_entries.size()}; }

    bool operator==(const LocalizedNames &) const = default;

private:
    struct Stored
    {
        QString name;
        int code = 0; // its number among the process's language codes
        bool operator==(const Stored &) const = default;
    };

    // The entry of that code's number, or -1.
    [[nodiscard]] qsizetype indexOf(int code) const;

    QList<Stored> m_entries;
};
