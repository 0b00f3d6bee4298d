/*
 * Converts a USB printer record between its stored JSON form and the platform channel's map,
 * checking each field's type on the way in. fromPlatform renames the channel's camelCase keys to
 * the storage keys and goes through fromJson, so both sources obey the same type and range rules.
 */
#include "printing/usb_printer_device.h"

#include <QJsonValue>

#include <cmath>
#include <stdexcept>

namespace {
// Missing or null reads as 0, and any non-number throws. The value is truncated toward zero first,
// so 1.7 reads as 1 and -1.7 as -1.
qint64 readNumber(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw std::invalid_argument(std::string(key) + ": expected a number");
    // A number no 64-bit integer holds names no device (converting it would be undefined).
    const double number = std::trunc(value.toDouble());
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // The accepted range is -2^63 up to just under 2^63. 2^63 itself would overflow the cast and
    // is refused, and NaN and infinities fail isfinite.
    if (!std::isfinite(number) || number >= kLimit || number < -kLimit)
        throw std::invalid_argument(std::string(key) + ": out of range");
    return static_cast<qint64>(number);
}

// Missing or null gives an empty text; a number or any other non-string throws.
QString readText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw std::invalid_argument(std::string(key) + ": expected a text");
    return value.toString();
}
} // namespace

UsbPrinterDevice UsbPrinterDevice::fromJson(const QJsonObject &json)
{
    return {readNumber(json, "device_id"), readNumber(json, "vendor_id"), readNumber(json, "product_id"),
            readText(json, "name"), readText(json, "manufacturer")};
}

QJsonObject UsbPrinterDevice::toJson() const
{
    return {{QStringLiteral("device_id"), deviceId},
            {QStringLiteral("vendor_id"), vendorId},
            {QStringLiteral("product_id"), productId},
            {QStringLiteral("name"), name},
            {QStringLiteral("manufacturer"), manufacturer}};
}

UsbPrinterDevice UsbPrinterDevice::fromPlatform(const QVariantMap &map)
{
    return fromJson(QJsonObject{
        {QStringLiteral("device_id"), QJsonValue::fromVariant(map.value(QStringLiteral("deviceId")))},
        {QStringLiteral("vendor_id"), QJsonValue::fromVariant(map.value(QStringLiteral("vendorId")))},
        {QStringLiteral("product_id"), QJsonValue::fromVariant(map.value(QStringLiteral("productId")))},
        {QStringLiteral("name"), QJsonValue::fromVariant(map.value(QStringLiteral("name")))},
        {QStringLiteral("manufacturer"), QJsonValue::fromVariant(map.value(QStringLiteral("manufacturer")))}});
}
