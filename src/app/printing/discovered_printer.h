#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A printer found by the discovery: a network printer that answered the scan, or a paired
// Bluetooth printer reported by the native side.
struct DiscoveredPrinter
{
    QString type;
    QString name;
    std::optional<QString> host;
    std::optional<int> port;
    std::optional<QString> address;
    QString source;

    // Named after its address.
    [[nodiscard]] static DiscoveredPrinter network(const QString &host, int port);
    // Named after its address when the device has no name.
    [[nodiscard]] static DiscoveredPrinter bluetooth(const QString &name, const QString &address);

    // Keys type, name, host, port, address, source; the absent ones are left out.
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const DiscoveredPrinter &) const = default;
};
