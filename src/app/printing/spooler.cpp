/*
 * Picks the spooler at compile time; the function-local static is built on the first call and
 * shared by all later callers.
 */
#include "printing/spooler.h"

#ifdef Q_OS_WIN
#include "printing/windows_spooler_adapter.h"
#else
#include "printing/cups_spooler.h"
#endif

Spooler &Spooler::platform()
{
#ifdef Q_OS_WIN
    static WindowsSpoolerAdapter spooler;
#else
    static CupsSpooler spooler;
#endif
    return spooler;
}
