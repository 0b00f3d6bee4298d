#pragma once

#include "printing/spooler.h"

#include <QList>

#include <optional>

// A spooler that records every print and answers listings from a fixed list; a scripted
// failure makes every print throw.
class FakeSpooler final : public Spooler
{
public:
    struct Print
    {
        QString printerName;
        QByteArray bytes;
    };

    void failWith(const QString &text) { m_failure = text; }
    void install(const QStringList &printers) { m_printers = printers; }
    [[nodiscard]] QList<Print> prints() const { return m_prints; }

    void printRaw(QString printerName, QByteArray bytes) override
    {
        m_prints.append({printerName, bytes});
        if (m_failure.has_value())
            throw SpoolerException(*m_failure);
    }
    [[nodiscard]] QStringList listPrinters() override { return m_printers; }

private:
    std::optional<QString> m_failure;
    QStringList m_printers;
    QList<Print> m_prints;
};
