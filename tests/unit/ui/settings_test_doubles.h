#pragma once

#include "../printing/fake_printer_channel.h"
#include "../printing/fixed_clock.h"
#include "../printing/scripted_printer_transport.h"

#include "core/windows_startup.h"
#include "printing/network_interfaces.h"
#include "printing/printer_discovery.h"

#include <QCoro/QCoroTimer>
#include <QHostAddress>
#include <QSet>

#include <optional>

// A transport for the printer settings: sends fail per host (ScriptedPrinterTransport), and
// the USB listing and permission answer what the test scripts.
class SettingsTransport : public ScriptedPrinterTransport
{
public:
    std::optional<QList<UsbPrinterDevice>> usbDevices = QList<UsbPrinterDevice>(); // none: the listing fails
    bool usbPermission = true;
    QList<UsbPrinterDevice> permissionRequests;
    // The ways this terminal reaches printers.
    QStringList reached{"network", "bluetooth", "usb", "windows"};

    [[nodiscard]] QStringList connections() const override { return reached; }

    QCoro::Task<QList<UsbPrinterDevice>> listUsbPrinters() override
    {
        const std::optional<QList<UsbPrinterDevice>> listed = usbDevices;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // answers on a later turn
        if (!listed)
            throw PrinterTransportException(QStringLiteral("USB indisponible."));
        co_return *listed;
    }
    QCoro::Task<bool> requestUsbPermission(UsbPrinterDevice device) override
    {
        permissionRequests.append(device);
        co_return usbPermission;
    }
};

// A discovery whose probes answer from a list instead of the network: no connection is made.
// The terminal's "own network" is a loopback address, so nothing could leave the machine anyway.
// While `*held` is true, probes wait.
class ScriptedDiscovery : public PrinterDiscovery
{
public:
    ScriptedDiscovery(const NetworkInterfaces &interfaces, PrinterChannel &channel, QSet<QString> answering,
                      const bool *held = nullptr)
        : PrinterDiscovery(interfaces, channel), m_answering(std::move(answering)), m_held(held)
    { }

private:
    QCoro::Task<bool> _probe(QString host) override
    {
        while (m_held && *m_held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return m_answering.contains(host);
    }

    QSet<QString> m_answering;
    const bool *m_held;
};

// One interface of the terminal with address 127.0.9.20/24.
inline FixedNetworkInterfaces loopbackNetwork()
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(QStringLiteral("127.0.9.20")));
    entry.setPrefixLength(24);
    return FixedNetworkInterfaces({NetworkInterfaceInfo{QStringLiteral("test0"), false, {entry}}});
}

// A start entry whose answers the test scripts; answers can be held until released.
class ScriptedStartup : public WindowsStartup
{
public:
    bool enabled = false;
    bool writesSucceed = true;
    QList<bool> requests;
    int answered = 0;

    QCoro::Task<bool> isEnabled() override
    {
        co_await waitWhileHeld();
        ++answered;
        co_return enabled;
    }
    QCoro::Task<bool> setEnabled(bool value) override
    {
        requests.append(value);
        co_await waitWhileHeld();
        if (writesSucceed)
            enabled = value;
        ++answered;
        co_return writesSucceed;
    }
    void hold() { m_held = true; }
    void release() { m_held = false; }

private:
    QCoro::Task<> waitWhileHeld()
    {
        while (m_held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }

    bool m_held = false;
};
