#pragma once

#include "models/waiter_order.h"
#include "printing/escpos_builder.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

class Clock;
class PrinterTransport;

// A preparation ticket could not be delivered; the message is the transport's.
class PreparationPrinterException : public std::runtime_error
{
public:
    explicit PreparationPrinterException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    { }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// Renders the kitchen's preparation tickets (and the printer test ticket) as ESC/POS and
// sends them in one transport call. Ticket text is plain ASCII, transliterated like the text
// labels (no code page is selected, so a printer at its factory settings prints it right); a
// line the transliteration cannot show (Arabic) is drawn as a picture, right to left, with the
// receipts' fonts. Keeps no state between calls.
class PreparationPrinter
{
public:
    PreparationPrinter(PrinterTransport &transport, const Clock &clock);

    // Fails with PreparationPrinterException when the transport fails; other errors pass. A
    // take-away order's ticket says so under its header.
    QCoro::Task<> printOn(WaiterOrder order, QJsonObject printer, QString restaurantName, bool takeAway = false);
    QCoro::Task<> testOn(QJsonObject printer);

    // TicketText::transliterated: 'Thé à la menthe' gives 'The a la menthe'; what the table
    // lacks outside 32..126 is dropped (a surrogate pair is one code point).
    [[nodiscard]] static QString ascii(const QString &text);

private:
    friend class TestPreparationPrinter;

    [[nodiscard]] QByteArray _build(const WaiterOrder &order, const QString &printerName, const QString &restaurantName,
                                    int width, bool takeAway = false) const;
    [[nodiscard]] static QByteArray buildTestTicket(const QJsonObject &printer);
    QCoro::Task<> _send(QJsonObject printer, QByteArray bytes);
    // Words separated by whitespace runs, packed into lines of at most `limit` UTF-16 code
    // units; a longer word stands alone, unbroken. Never empty: no words give one empty line.
    [[nodiscard]] static QStringList _wrap(const QString &text, int limit);
    [[nodiscard]] static EscPosBuilder _initLine(bool bold, bool doubleSize);
    [[nodiscard]] static EscPosBuilder _normalReset(bool bold, bool doubleSize);

    // The take-away line: the French take-away text, transliterated, in capitals.
    static constexpr auto kTakeAwayLine = "A EMPORTER";

    PrinterTransport &m_transport;
    const Clock &m_clock;
};
