/*
 * Keeps the single, process-wide board of printers warning that paper is near its end. report adds
 * or updates a printer's entry on a near-end answer. It removes the entry on any other known
 * answer and ignores Unknown. changed is emitted only when the list really changes.
 */
#include "printing/printer_conditions.h"

#include <algorithm>

PrinterConditions &PrinterConditions::instance()
{
    static PrinterConditions conditions;
    return conditions;
}

void PrinterConditions::report(const QString &key, const QString &name, PrinterCondition condition)
{
    if (condition == PrinterCondition::Unknown)
        return;
    const auto known =
        std::find_if(m_warnings.begin(), m_warnings.end(), [&key](const Entry &entry) { return entry.key == key; });
    if (condition == PrinterCondition::PaperNearEnd) {
        const Entry entry{key, name, condition};
        if (known != m_warnings.end()) {
            // An identical repeat answer emits nothing.
            if (*known == entry)
                return;
            *known = entry;
        } else {
            m_warnings.append(entry);
        }
        emit changed();
        return;
    }
    // Ready, or stopped: a stopped printer's jobs fail and say why themselves.
    if (known == m_warnings.end())
        return;
    // Each key has at most one entry, so erasing the one found is enough.
    m_warnings.erase(known);
    emit changed();
}

void PrinterConditions::clear()
{
    if (m_warnings.isEmpty())
        return;
    m_warnings.clear();
    emit changed();
}
