/*
 * Turns the operating system's interface list into plain NetworkInterfaceInfo records, one per
 * interface in the platform's order, keeping each interface's name, loopback flag and address
 * entries.
 */
#include "printing/network_interfaces.h"

#include <QNetworkInterface>

QList<NetworkInterfaceInfo> SystemNetworkInterfaces::list() const
{
    QList<NetworkInterfaceInfo> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    result.reserve(interfaces.size());
    for (const QNetworkInterface &platformInterface : interfaces) {
        NetworkInterfaceInfo info;
        info.name = platformInterface.name();
        info.isLoopback = platformInterface.flags().testFlag(QNetworkInterface::IsLoopBack);
        info.addresses = platformInterface.addressEntries();
        result.append(info);
    }
    return result;
}
