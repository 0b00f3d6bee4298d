#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Spooler;

// The printers installed in the system: what the transport and the printer settings use to
// print raw documents and to list the installed printers. Synchronous; runs on the caller's
// thread.
class WindowsPrinter
{
public:
    // Without a spooler, the platform's own.
    explicit WindowsPrinter(Spooler *spooler = nullptr);

    // Writes the bytes as one raw document. Throws SpoolerException with the spooler's text.
    void printRaw(const QString &printerName, const QByteArray &bytes) const;
    // The installed printers' names, sorted case-insensitively.
    [[nodiscard]] QStringList listPrinters() const;

private:
    Spooler *m_spooler;
};
