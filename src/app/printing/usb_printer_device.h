#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// One USB printer as the native printer side reports it.
struct UsbPrinterDevice
{
    qint64 deviceId = 0;
    qint64 vendorId = 0;
    qint64 productId = 0;
    QString name;
    QString manufacturer;

    // Storage form: device_id, vendor_id, product_id, name, manufacturer.
    // Missing numbers read as 0 and missing texts as empty; a value of another type, or a number
    // outside the 64-bit range, throws std::invalid_argument.
    [[nodiscard]] static UsbPrinterDevice fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;
    // Channel form: deviceId, vendorId, productId, name, manufacturer.
    [[nodiscard]] static UsbPrinterDevice fromPlatform(const QVariantMap &map);

    // Devices are told apart by their device id alone.
    [[nodiscard]] bool sameDevice(const UsbPrinterDevice &other) const { return deviceId == other.deviceId; }
    bool operator==(const UsbPrinterDevice &) const = default;
};
