/*
 * Tells whether the chosen connection names its target; any connection other than usb, bluetooth
 * or windows needs a non-blank host.
 */
#include "core/label_printer_settings.h"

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
