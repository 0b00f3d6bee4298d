#pragma once

#include "printing/usb_printer_device.h"

#include <QString>
#include <optional>

struct PrinterAddress;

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

    // Paper widths a printer can have, in dots. A stored width outside them is damage, not a
    // printer: it falls back to the default rather than asking for a raster of megabytes.
    static constexpr int kMinWidthDots = 96;
    static constexpr int kMaxWidthDots = 4096;
    static constexpr int kDefaultWidthDots = 384;
    [[nodiscard]] static int widthOrDefault(std::optional<qint64> dots);

    [[nodiscard]] bool isLocal() const { return mode == QLatin1String("local"); }
    [[nodiscard]] bool isConfigured() const;
    // Where the transport reaches this printer.
    [[nodiscard]] PrinterAddress address() const;
    bool operator==(const LabelPrinterSettings &) const = default;
};
