#pragma once

#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

// One network interface of the terminal, as the platform lists it.
struct NetworkInterfaceInfo
{
    QString name;
    bool isLoopback = false;
    QList<QNetworkAddressEntry> addresses;
};

// The listing of the terminal's network interfaces. The printer scan probes every network this
// names, so it is a seam: only the program itself lists the real interfaces.
class NetworkInterfaces
{
public:
    virtual ~NetworkInterfaces() = default;

    // Every interface with its addresses; throws when the platform cannot list them.
    [[nodiscard]] virtual QList<NetworkInterfaceInfo> list() const = 0;
};

// The interfaces the operating system reports.
class SystemNetworkInterfaces final : public NetworkInterfaces
{
public:
    [[nodiscard]] QList<NetworkInterfaceInfo> list() const override;
};

// A list chosen by its owner, such as loopback addresses standing in for a local network.
class FixedNetworkInterfaces final : public NetworkInterfaces
{
public:
    explicit FixedNetworkInterfaces(QList<NetworkInterfaceInfo> interfaces) : m_interfaces(std::move(interfaces)) { }
    [[nodiscard]] QList<NetworkInterfaceInfo> list() const override { return m_interfaces; }

private:
    QList<NetworkInterfaceInfo> m_interfaces;
};
