/*
 * Bridges the Qt-typed Spooler interface to WindowsSpooler, which uses the system's spooler
 * functions here. Printing turns a spooler error into SpoolerException carrying its message, and
 * listing turns one into an empty list.
 */
#include "printing/windows_spooler_adapter.h"

#ifdef Q_OS_WIN

#include "printing/windows_spooler_win32.h"

#include <span>

void WindowsSpoolerAdapter::printRaw(QString printerName, QByteArray bytes)
{
    // The span views the QByteArray's own bytes, which stay alive for the whole call.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const std::span<const unsigned char> view(data, static_cast<std::size_t>(bytes.size()));
    try {
        WindowsSpooler().printRaw(printerName.toStdWString(), view);
    } catch (const WindowsSpoolerError &error) {
        throw SpoolerException(QString::fromStdString(error.what()));
    }
}

QStringList WindowsSpoolerAdapter::listPrinters()
{
    QStringList names;
    try {
        for (const std::wstring &name : WindowsSpooler().listPrinters())
            names.append(QString::fromStdWString(name));
    } catch (const WindowsSpoolerError &) {
        // Without a usable spooler there is nothing installed to list.
    }
    return names;
}

#endif
