#pragma once

#include "printing/printer_status.h"

#include <QList>
#include <QObject>
#include <QString>

// What the printers of this terminal last said of themselves before a job, as far as anyone
// must be told: a printer running out of paper still prints, so only this board says so. One
// for the whole process; the transport reports to it, the screens show it.
class PrinterConditions : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString key;  // PrinterAddress::printerKey()
        QString name; // the printer's name, when its entry has one
        PrinterCondition condition = PrinterCondition::Unknown;
        bool operator==(const Entry &) const = default;
    };

    [[nodiscard]] static PrinterConditions &instance();

    // Records a printer's answer. An answer of a printer that did not answer (Unknown) changes
    // nothing: what it said last still holds.
    void report(const QString &key, const QString &name, PrinterCondition condition);
    // The printers whose last answer is a warning (paper near end), in the order reported.
    [[nodiscard]] QList<Entry> warnings() const { return m_warnings; }
    // Forgets every answer (tests).
    void clear();

signals:
    void changed();

private:
    PrinterConditions() = default;

    QList<Entry> m_warnings;
};
