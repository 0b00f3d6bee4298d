#pragma once

#include "printing/spooler.h"

#ifdef Q_OS_WIN

// The Windows print spooler behind the Spooler seam: converts Qt's texts and bytes for the
// Qt-free winspool code and its errors into SpoolerException.
class WindowsSpoolerAdapter final : public Spooler
{
public:
    void printRaw(QString printerName, QByteArray bytes) override;
    [[nodiscard]] QStringList listPrinters() override;
};

#endif
