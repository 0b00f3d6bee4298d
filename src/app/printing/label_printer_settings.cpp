/*
 * isConfigured requires the field that its connection kind needs; any unknown kind counts as
 * network and needs a host. widthOrDefault rejects widths outside 96..4096 dots, and address
 * copies the reachable fields for the transport.
 */
#include "printing/label_printer_settings.h"

#include "printing/printer_transport.h"

bool LabelPrinterSettings::isConfigured() const
{
    if (connection == QLatin1String("usb"))
        return usbDevice.has_value();
    if (connection == QLatin1String("bluetooth"))
        return !bluetoothAddress.trimmed().isEmpty();
    if (connection == QLatin1String("windows"))
        return !windowsPrinter.trimmed().isEmpty();
    return !host.trimmed().isEmpty();
}

int LabelPrinterSettings::widthOrDefault(std::optional<qint64> dots)
{
    // A stored 8000 and a missing value both give 384.
    if (!dots || *dots < kMinWidthDots || *dots > kMaxWidthDots)
        return kDefaultWidthDots;
    return static_cast<int>(*dots);
}

PrinterAddress LabelPrinterSettings::address() const
{
    PrinterAddress address;
    address.connection = connection;
    address.host = host;
    address.port = port;
    address.bluetoothAddress = bluetoothAddress;
    address.usbDevice = usbDevice;
    address.windowsPrinter = windowsPrinter;
    return address;
}
