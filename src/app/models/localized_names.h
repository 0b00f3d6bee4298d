#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>

// A record's names by language code ("fr" -> "Thé"), held as a flat list of (language, name)
// pairs in the order of their codes: one block for the two or three languages of a record, where
// a map takes a node for each (a menu of 20,000 items holds 40,000 names).
class LocalizedNames
{
public:
    using Entry = std::pair<QString, QString>; // language code, name
    using const_iterator = QList<Entry>::const_iterator;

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
    [[nodiscard]] const_iterator begin() const { return m_entries.cbegin(); }
    [[nodiscard]] const_iterator end() const { return m_entries.cend(); }

    bool operator==(const LocalizedNames &) const = default;

private:
    // The first entry whose language is not before `language`.
    [[nodiscard]] const_iterator lowerBound(QStringView language) const;

    QList<Entry> m_entries;
};
