#pragma once

#include "core/wake_up.h"
#include "printing/usb_printer_device.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

class PrinterChannel;
class QTcpSocket;
class Spooler;

// A delivery failure, with the message the user sees.
class PrinterTransportException : public std::runtime_error
{
public:
    explicit PrinterTransportException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// Where one printer is reached: raw TCP, a printer installed in the system's spooler, or the
// native USB / Bluetooth channel.
struct PrinterAddress
{
    QString connection = QStringLiteral("network");
    QString host;
    int port = 9100;
    QString bluetoothAddress;
    std::optional<UsbPrinterDevice> usbDevice;
    QString windowsPrinter;

    // Reads the address keys of a printer entry (trimmed texts, `port` as an integer,
    // `usb_device` only when it is an object).
    [[nodiscard]] static PrinterAddress fromPrinterEntry(const QJsonObject &printer);
    // One text per printer, by the path send() would take: two addresses with the same key
    // reach the same printer.
    [[nodiscard]] QString printerKey() const;
    bool operator==(const PrinterAddress &) const = default;
};

// Delivers finished byte streams to printers. Keeps no state between calls.
class PrinterTransport
{
public:
    // The spooler and the channel default to the platform's own. The write time-out bounds
    // each wait for the printer to take or acknowledge more bytes, and the wait for it to close
    // its side at the end of the job. The channel time-out bounds a native USB or Bluetooth
    // print call, which otherwise could hold up every later job for good.
    explicit PrinterTransport(Spooler *spooler = nullptr, PrinterChannel *channel = nullptr,
                              std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
                              std::chrono::milliseconds writeTimeout = std::chrono::seconds(10),
                              std::chrono::milliseconds channelTimeout = std::chrono::seconds(30));
    virtual ~PrinterTransport() = default;

    // Completes when the bytes are delivered (raw TCP: the printer acknowledged every byte and
    // closed its side after the end of the job); fails with PrinterTransportException
    // (channel paths: other errors pass unchanged).
    virtual QCoro::Task<> send(PrinterAddress address, QByteArray bytes);

    // The kernel's send buffer for raw TCP, in bytes (0: the system's own, which grows to
    // several MiB). Progress shows only as that buffer drains, so a small one lets a test see a
    // slow printer's progress in small steps.
    void setSendBufferSize(int bytes) { m_sendBufferSize = bytes; }
    virtual QCoro::Task<QList<UsbPrinterDevice>> listUsbPrinters();
    virtual QCoro::Task<bool> requestUsbPermission(UsbPrinterDevice device);

private:
    void printThroughSpooler(const QString &printerName, const QByteArray &bytes);
    // One native call: waits for it at most the channel time-out (then fails with the fallback
    // message).
    QCoro::Task<> printThroughChannel(QString method, QVariantMap arguments, QString fallbackMessage);
    // Where a channel call that may outlive its waiter leaves its outcome.
    struct ChannelCall
    {
        bool done = false;
        std::exception_ptr failure;
        QPointer<WakeUp> wakeUp; // gone once nobody waits
    };
    static QCoro::Task<> runChannelCall(PrinterChannel *channel, QString method, QVariantMap arguments,
                                        std::shared_ptr<ChannelCall> call);
    QCoro::Task<> sendOverTcp(QString host, int port, QByteArray bytes);
    // Ends the sending side, then waits until the printer acknowledged every byte and closed
    // its side; a reset, a close before that or the write time-out without progress fails.
    // Takes the connection over from the socket.
    QCoro::Task<> confirmDelivery(QTcpSocket &socket, qint64 total);

    Spooler *m_spooler;
    PrinterChannel *m_channel;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_writeTimeout;
    std::chrono::milliseconds m_channelTimeout;
    int m_sendBufferSize = 0;
};
