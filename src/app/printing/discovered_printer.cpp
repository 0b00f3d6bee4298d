/*
 * Builds the printer entries that discovery reports, with a display name and a source tag, and
 * turns them into JSON objects for whoever consumes the discovery results.
 */
#include "printing/discovered_printer.h"

DiscoveredPrinter DiscoveredPrinter::network(const QString &host, int port)
{
    // A scanned network printer has no name of its own, so the host doubles as its name; it has no
    // Bluetooth address, and its source is "scan".
    return DiscoveredPrinter{QStringLiteral("network"), host, host, port, std::nullopt, QStringLiteral("scan")};
}

DiscoveredPrinter DiscoveredPrinter::bluetooth(const QString &name, const QString &address)
{
    // An empty device name falls back to the address, so the entry never shows a blank name.
    const QString shownName = name.isEmpty() ? address : name;
    return DiscoveredPrinter{QStringLiteral("bluetooth"), shownName, std::nullopt, std::nullopt, address,
                             QStringLiteral("paired")};
}

QJsonObject DiscoveredPrinter::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("type"), type);
    json.insert(QLatin1String("name"), name);
    // Each optional key is written only when it holds a value; the port goes in as a JSON number.
    if (host.has_value())
        json.insert(QLatin1String("host"), *host);
    if (port.has_value())
        json.insert(QLatin1String("port"), *port);
    if (address.has_value())
        json.insert(QLatin1String("address"), *address);
    json.insert(QLatin1String("source"), source);
    return json;
}
