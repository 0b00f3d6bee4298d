/*
 * Builds an ESC/POS byte stream in m_bytes. Each command helper appends fixed bytes through
 * command(), and each call returns the builder so calls can be chained. Data enters only through
 * text(), line() and line1252(), which filter or encode it so that it yields no control byte.
 * Callers read the finished stream through bytes().
 */
#include "printing/escpos_builder.h"

#include "printing/escpos_bytes.h"
#include "printing/ticket_text.h"

namespace {
using namespace escpos_bytes;
} // namespace

EscPosBuilder &EscPosBuilder::initialize()
{
    return command({kEsc, '@'});
}

EscPosBuilder &EscPosBuilder::alignCenter()
{
    return command({kEsc, 'a', 1});
}

EscPosBuilder &EscPosBuilder::alignLeft()
{
    return command({kEsc, 'a', 0});
}

EscPosBuilder &EscPosBuilder::doubleSize()
{
    // 17 is 0x11: the high nibble sets width and the low nibble sets height, each one step above
    // normal, as the decoder's GS ! handling reads it.
    return command({kGs, '!', 17});
}

EscPosBuilder &EscPosBuilder::doubleHeight()
{
    return command({kGs, '!', 1});
}

EscPosBuilder &EscPosBuilder::normalSize()
{
    return command({kGs, '!', 0});
}

EscPosBuilder &EscPosBuilder::boldOn()
{
    return command({kEsc, 'E', 1});
}

EscPosBuilder &EscPosBuilder::boldOff()
{
    return command({kEsc, 'E', 0});
}

EscPosBuilder &EscPosBuilder::lineFeed()
{
    return command({kLf});
}

EscPosBuilder &EscPosBuilder::feedAndCut()
{
    return command({kGs, 'V', 66, 0});
}

EscPosBuilder &EscPosBuilder::selectWpc1252()
{
    return command({kEsc, 't', 16});
}

EscPosBuilder &EscPosBuilder::text(QStringView text)
{
    // Each UTF-16 unit is tested on the byte that actually reaches the printer. U+00E9 passes as
    // 0xE9, while U+011B is dropped because its low byte is 0x1B.
    for (const QChar unit : text) {
        if (isSafeTextUnit(unit.unicode()))
            m_bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    }
    return *this;
}

EscPosBuilder &EscPosBuilder::line(QStringView text)
{
    this->text(text);
    return lineFeed();
}

EscPosBuilder &EscPosBuilder::line1252(QStringView text)
{
    // The encoding drops control characters, so data still yields no command.
    m_bytes.append(TicketText::windows1252(text));
    return lineFeed();
}

EscPosBuilder &EscPosBuilder::image(const QByteArray &rasterCommand)
{
    // The raster command goes in unfiltered, because its bytes are image data framed by its own
    // header.
    m_bytes.append(rasterCommand);
    return *this;
}

EscPosBuilder &EscPosBuilder::append(const EscPosBuilder &other)
{
    // The bytes are copied as they stand; the other builder only ever took data through the same
    // filters.
    m_bytes.append(other.m_bytes);
    return *this;
}

bool EscPosBuilder::isSafeTextUnit(char16_t unit)
{
    const auto lowByte = static_cast<unsigned char>(unit & 0xFF);
    return lowByte >= 0x20 && lowByte != 0x7F;
}

// Private, so only the fixed command sequences of this class reach the stream unfiltered.
EscPosBuilder &EscPosBuilder::command(std::initializer_list<char> bytes)
{
    for (const char byte : bytes)
        m_bytes.append(byte);
    return *this;
}
