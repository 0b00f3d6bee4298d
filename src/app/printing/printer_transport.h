#pragma once

#include "core/wake_up.h"
#include "printing/printer_status.h"
#include "printing/usb_printer_device.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class PrinterChannel;
class QTcpSocket;
class SocketProgress;
class Spooler;

// A delivery failure, with the message the user sees.
class PrinterTransportException : public std::runtime_error
{
public:
    explicit PrinterTransportException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    { }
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
    // The printer's name, for what is said about it; not part of where it is.
    QString name;

    // Reads the address keys of a printer entry (trimmed texts, `port` as an integer,
    // `usb_device` only when it is an object) and its name.
    [[nodiscard]] static PrinterAddress fromPrinterEntry(const QJsonObject &printer);
    // One text per printer, by the path send() would take: two addresses with the same key
    // reach the same printer.
    [[nodiscard]] QString printerKey() const;
    // The same printer reached the same way, whatever it is called.
    [[nodiscard]] bool operator==(const PrinterAddress &other) const;
};
Q_DECLARE_METATYPE(PrinterAddress)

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
    // the end of the job); fails with PrinterTransportException (channel paths: other errors
    // pass unchanged). Raw TCP first asks the printer for its status: one that says it is out of
    // paper, open or offline fails at once with that reason, and its job is not sent.
    virtual QCoro::Task<> send(PrinterAddress address, QByteArray bytes);

    // The kernel's send buffer for raw TCP, in bytes (0: the system's own, which grows to
    // several MiB). Progress shows only as that buffer drains, so a small one lets a test see a
    // slow printer's progress in small steps.
    void setSendBufferSize(int bytes) { m_sendBufferSize = bytes; }
    // How long raw TCP waits for the printer's status answer before it prints anyway (0: does
    // not ask). A printer that does not answer is printed to as if it had not been asked.
    void setStatusTimeout(std::chrono::milliseconds timeout) { m_statusTimeout = timeout; }
    // Once the printer acknowledged every byte and the end of the job, how long raw TCP still
    // waits for it to close its side; a reset within it fails the job, silence does not (many
    // printers keep the connection open until an idle time-out of their own).
    void setCloseGrace(std::chrono::milliseconds grace) { m_closeGrace = grace; }

    // Called once a raw TCP job's every byte and its end are acknowledged by the printer, before
    // the wait for its close (measurements).
    void setOnAcknowledged(std::function<void()> callback) { m_onAcknowledged = std::move(callback); }

    static constexpr std::chrono::milliseconds kDefaultStatusTimeout{500};
    static constexpr std::chrono::milliseconds kDefaultCloseGrace{1000};
    // The ways it reaches printers here, in the order the settings show them ("network",
    // "bluetooth", "usb", "windows"): the native kinds only where the channel reaches them.
    [[nodiscard]] virtual QStringList connections() const;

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
    QCoro::Task<> sendOverTcp(PrinterAddress address, QByteArray bytes);
    // Asks a connected printer for its status and reads its answer, for at most the status
    // time-out.
    QCoro::Task<PrinterCondition> askStatus(QTcpSocket &socket, SocketProgress &progress);
    // Ends the sending side, then waits until the printer acknowledged every byte and the end
    // of the job, and then for its close for at most the close grace; a reset before that ends,
    // a close before everything was acknowledged or the write time-out without progress fails.
    // Where the system cannot count acknowledged bytes, only the printer's close proves
    // delivery. Takes the connection over from the socket.
    QCoro::Task<> confirmDelivery(QTcpSocket &socket, qint64 total);

    Spooler *m_spooler;
    PrinterChannel *m_channel;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_writeTimeout;
    std::chrono::milliseconds m_channelTimeout;
    int m_sendBufferSize = 0;
    std::chrono::milliseconds m_statusTimeout = kDefaultStatusTimeout;
    std::chrono::milliseconds m_closeGrace = kDefaultCloseGrace;
    std::function<void()> m_onAcknowledged;
};
