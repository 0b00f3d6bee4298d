#pragma once

#include "printing/discovered_printer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class NetworkInterfaces;
class PrinterChannel;

// Finds printers for the printer settings: paired Bluetooth printers through the native
// printer channel, and network printers by probing the raw printing port on every address of
// the terminal's own local networks. Keeps no state between calls.
class PrinterDiscovery
{
public:
    static constexpr quint16 rawPrintingPort = 9100;
    static constexpr std::chrono::milliseconds defaultProbeTimeout{350};
    // At most this many connection attempts are open at once.
    static constexpr int probeBatchSize = 32;

    // The probe port and time-out differ from the defaults only where no printer can listen
    // on the raw printing port, such as a test on loopback.
    explicit PrinterDiscovery(const NetworkInterfaces &interfaces, PrinterChannel &channel,
                              quint16 probePort = rawPrintingPort,
                              std::chrono::milliseconds probeTimeout = defaultProbeTimeout);
    virtual ~PrinterDiscovery() = default;

    // What a caller learns of a network scan while it runs, and how it stops one.
    struct ScanControl
    {
        // After each batch: probes finished so far, probes in all.
        std::function<void(int done, int total)> progress;
        // Asked before each batch; true stops the scan, which returns what it found so far.
        std::function<bool()> cancelled;
    };

    // The paired Bluetooth printers, then the network printers that answered. Never fails.
    QCoro::Task<QList<DiscoveredPrinter>> discover();
    QCoro::Task<QList<DiscoveredPrinter>> discover(ScanControl control);
    // Asks for Bluetooth permission first; any failure gives an empty list.
    QCoro::Task<QList<DiscoveredPrinter>> bluetoothPrinters();

private:
    // Throws what the channel throws.
    QCoro::Task<QList<DiscoveredPrinter>> pairedBluetoothPrinters();
    QCoro::Task<QList<DiscoveredPrinter>> _scanNetwork(ScanControl control);
    // True when the host accepted a connection on the probe port before the time-out.
    // Virtual so that tests can stand in for the network.
    virtual QCoro::Task<bool> _probe(QString host);

    const NetworkInterfaces &m_interfaces;
    PrinterChannel &m_channel;
    quint16 m_probePort;
    std::chrono::milliseconds m_probeTimeout;
};
