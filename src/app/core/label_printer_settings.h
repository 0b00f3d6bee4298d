#pragma once

#include "printing/usb_printer_device.h"

#include <QString>
#include <optional>

// The terminal's own printer configuration (label printer, and the local printer that
// preparation tickets and receipts may use).
struct LabelPrinterSettings
{
    QString mode = QStringLiteral("local");
    QString host;
    int port = 9100;
    int width = 384;
    QString language = QStringLiteral("fr");
    int arabicFontSize = 36;
    QString connection = QStringLiteral("network");
    QString bluetoothAddress;
    QString bluetoothName;
    std::optional<UsbPrinterDevice> usbDevice;
    QString windowsPrinter;

    [[nodiscard]] bool isLocal() const { return mode == QLatin1String("local"); }
    [[nodiscard]] bool isConfigured() const;
    bool operator==(const LabelPrinterSettings &) const = default;
};
