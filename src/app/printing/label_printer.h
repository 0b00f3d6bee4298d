#pragma once

#include "models/waiter_order.h"
#include "printing/escpos_builder.h"
#include "printing/label_printer_settings.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

class Clock;
class PrinterTransport;
class QImage;

// Labels could not be printed: the printer is not configured, or the transport failed (then
// the message is the transport's).
class LabelPrinterException : public std::runtime_error
{
public:
    explicit LabelPrinterException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    { }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// Prints one product label per order line on the terminal's own label printer. French and
// English labels are ESC/POS text transliterated to ASCII and wrapped at word boundaries to
// the label's columns; Arabic labels are drawn by Qt's text engine and sent as GS v 0 raster
// images. Keeps no state between calls.
class LabelPrinter
{
public:
    LabelPrinter(PrinterTransport &transport, const Clock &clock);

    // Fails with LabelPrinterException when the settings name no printer or the transport
    // fails; other errors pass unchanged. The Arabic font size of the settings is not used
    // here (it only matters when the backend prints the labels).
    QCoro::Task<> printOrder(WaiterOrder order, QString restaurantName, LabelPrinterSettings settings);

    // Text labels; a language other than "fr", "en" and "ar" uses the French words.
    [[nodiscard]] QByteArray renderOrder(const QString &language, const WaiterOrder &order,
                                         const QString &restaurantName, int width) const;
    // Bitmap labels. Needs a QGuiApplication (without one no picture can be drawn and each
    // label goes out blank).
    QCoro::Task<QByteArray> renderArabicOrder(WaiterOrder order, QString restaurantName, int width);

private:
    friend class TestLabelPrinter;

    // One GS v 0 command holding `text` drawn `width` dots wide, or nothing when no pixels
    // could be drawn.
    QCoro::Task<QByteArray> _arabicRaster(QString text, int width);
    // RasterText::command: GS v 0 of an RGBA8888 image.
    [[nodiscard]] static QByteArray packRaster(const QImage &image);
    // TicketText::transliterated: accented Latin letters, typographic quotes and dashes in
    // plain ASCII; keeps the rest of 32..126 and drops everything else.
    [[nodiscard]] static QString _ascii(const QString &text);
    // _ascii, one byte per character.
    [[nodiscard]] static EscPosBuilder _text(const QString &text);
    [[nodiscard]] QString _date(const std::optional<QString> &createdAt) const;

    PrinterTransport &m_transport;
    const Clock &m_clock;
};
