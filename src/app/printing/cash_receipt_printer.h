#pragma once

#include "models/waiter_order.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

class Clock;
class PrinterTransport;

// A cash receipt could not be delivered; the message is the transport's.
class CashReceiptPrinterException : public std::runtime_error
{
public:
    explicit CashReceiptPrinterException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    { }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// Renders the customer's cash receipt ("TICKET CAISSE") of a paid order as ESC/POS and sends
// it in one transport call. The receipt selects WPC1252 (ESC t 16) right after ESC @ and
// writes its texts unwrapped as Windows-1252, so a printer at its factory code page prints
// "Café" and ’ “ ” – — … € as themselves. A line holding letters 1252 cannot show (Arabic) is
// drawn right to left by Qt's text engine at the printer's dot width and sent as a GS v 0
// picture (without a QGuiApplication it goes out as text, those letters as '?'). Keeps no
// state between calls.
class CashReceiptPrinter
{
public:
    CashReceiptPrinter(PrinterTransport &transport, const Clock &clock);

    // Fails with CashReceiptPrinterException when the transport fails; other errors pass.
    QCoro::Task<> printOn(QString currency, WaiterOrder order, QString paymentMethod, QJsonObject printer,
                          QString restaurantName);

    // Two decimals, "." and no grouping, as printf's %.2f ('12.50'); "NaN" for a value that is
    // not a number, "Infinity" / "-Infinity", and the shortest exponent form ('1e+21') from a
    // magnitude of 10^21 on.
    [[nodiscard]] static QString amount(double value);

private:
    [[nodiscard]] QByteArray build(const QString &currency, const WaiterOrder &order, const QString &paymentMethod,
                                   int width, const QString &restaurantName) const;

    PrinterTransport &m_transport;
    const Clock &m_clock;
};
