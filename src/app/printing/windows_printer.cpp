/*
 * Passes raw printing and printer listing straight to a Spooler: the one given, or else the
 * platform's, which is never deleted here.
 */
#include "printing/windows_printer.h"

#include "printing/spooler.h"

WindowsPrinter::WindowsPrinter(Spooler *spooler) : m_spooler(spooler != nullptr ? spooler : &Spooler::platform())
{ }

void WindowsPrinter::printRaw(const QString &printerName, const QByteArray &bytes) const
{
    m_spooler->printRaw(printerName, bytes);
}

QStringList WindowsPrinter::listPrinters() const
{
    return m_spooler->listPrinters();
}
