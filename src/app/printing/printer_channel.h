#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// The native side's own failure of a call: a code and, maybe, a message for the user.
class PlatformChannelException : public std::runtime_error
{
public:
    explicit PlatformChannelException(const QString &code, std::optional<QString> message = std::nullopt)
        : std::runtime_error(message.value_or(code).toStdString()), m_code(code), m_message(std::move(message))
    { }
    [[nodiscard]] QString code() const { return m_code; }
    [[nodiscard]] std::optional<QString> message() const { return m_message; }

private:
    QString m_code;
    std::optional<QString> m_message;
};

// No native side answers the method: the call never reached a printer.
class MissingChannelHandlerException : public std::runtime_error
{
public:
    explicit MissingChannelHandlerException(const QString &method);
    [[nodiscard]] QString method() const { return m_method; }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }

private:
    QString m_method;
};

// The method channel "mirendal.tavelo/printer" to the native side that drives USB and
// Bluetooth printers. Arguments and results use the channel's value types (maps with text
// keys, integers, texts, booleans, lists). This base has no native side: every call fails
// with MissingChannelHandlerException. The program's own (platform()) is NativePrinterChannel;
// tests override invoke.
class PrinterChannel
{
public:
    static constexpr const char *name = "mirendal.tavelo/printer";

    virtual ~PrinterChannel() = default;

    // Calls the method; fails with PlatformChannelException when the native side reports an
    // error.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments);
    // The kinds of printer it reaches ("usb", "bluetooth"): the settings offer only these.
    [[nodiscard]] virtual QStringList connections() const { return {}; }

    // The channel this program runs with.
    [[nodiscard]] static PrinterChannel &platform();
};
