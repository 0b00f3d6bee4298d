#pragma once

#include "printing/spooler.h"

// The CUPS scheduler as the system spooler (Linux). In a build without libcups every print
// fails with "no spooler" and no printer is listed.
class CupsSpooler final : public Spooler
{
public:
    // Sends the bytes as one job with the raw document format, which CUPS hands to the
    // printer's backend without filtering.
    void printRaw(QString printerName, QByteArray bytes) override;
    // The scheduler's destinations (instances left out).
    [[nodiscard]] QStringList listPrinters() override;

    // Whether this build talks to CUPS at all.
    [[nodiscard]] static bool isAvailable();
};
