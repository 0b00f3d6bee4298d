/*
 * Turns a device kind and a failure into a French string-table message and a lower-case error
 * code, both built from the same failure names.
 */
#include "printing/device_failure.h"

#include "i18n/app_strings.h"

namespace {

const char *failureName(DeviceFailure failure)
{
    switch (failure) {
    case DeviceFailure::NotFound:
        return "NotFound";
    case DeviceFailure::NoAccess:
        return "NoAccess";
    case DeviceFailure::Busy:
        return "Busy";
    case DeviceFailure::Gone:
        return "Gone";
    case DeviceFailure::TimedOut:
        // Spelled "Timeout", so the code is "usb_timeout" or "bluetooth_timeout" and the message
        // key ends in "PrinterTimeout".
        return "Timeout";
    case DeviceFailure::Refused:
        return "Refused";
    }
    // Reached only for a value outside the enum, which is then treated as Refused.
    return "Refused";
}

QString kindName(DeviceKind kind)
{
    return kind == DeviceKind::Usb ? QStringLiteral("usb") : QStringLiteral("bluetooth");
}

} // namespace

namespace DeviceFailures {

QString message(DeviceKind kind, DeviceFailure failure)
{
    // Recorded in French like every printing failure; the screens show it in their language.
    static const AppStrings french = AppStrings::of(QStringLiteral("fr"));
    // Kind, "Printer" and failure name; for example, Bluetooth with Gone gives
    // "bluetoothPrinterGone".
    const QString key = kindName(kind) + QStringLiteral("Printer") + QLatin1String(failureName(failure));
    return french.t(key);
}

QString code(DeviceKind kind, DeviceFailure failure)
{
    return kindName(kind) + u'_' + QLatin1String(failureName(failure)).toString().toLower();
}

} // namespace DeviceFailures
