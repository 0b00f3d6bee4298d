#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// What a byte stream puts on paper, decoded and drawn as the virtual printer does (EscPosDecoder
// and JobRenderer): every job of the stream one after the other, cuts shown as dashed lines.
// Bounded: a stream larger than kMaxBytes is refused with a message, and the picture stops at
// JobRenderer::kMaxHeight dots. Shares nothing, so it may be drawn on a worker thread.
struct JobPicture
{
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    QImage image;  // null when the stream was refused
    QString error; // why it was refused
    int dotWidth = 384;
    qint64 paperLength = 0; // dots of paper the whole stream takes

    [[nodiscard]] bool refused() const { return image.isNull(); }
    // The stream takes more paper than the picture shows.
    [[nodiscard]] bool cutOff() const { return !refused() && paperLength > image.height(); }

    // The stream drawn at the paper's width in dots (clamped to 8..2048), starting with the code
    // page a printer has at power-on.
    [[nodiscard]] static JobPicture draw(const QByteArray &bytes, int dotWidth);
    [[nodiscard]] static JobPicture refusal(QString message, int dotWidth);
    // "Ticket trop volumineux pour être affiché (1 536 Ko, au plus 1 024 Ko)."
    [[nodiscard]] static QString tooLargeMessage(qint64 bytes, qint64 limit);
};
