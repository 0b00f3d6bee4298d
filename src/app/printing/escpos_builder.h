#pragma once

#include <QByteArray>
#include <QStringView>

#include <initializer_list>

// Builds an ESC/POS byte stream. Commands are named helpers; text is the only way data enters
// the stream, and it never produces a control byte, so no order or restaurant name can cut
// the paper, open the cash drawer or switch the printer's modes.
class EscPosBuilder
{
public:
    EscPosBuilder &initialize();    // ESC @
    EscPosBuilder &alignCenter();   // ESC a 1
    EscPosBuilder &alignLeft();     // ESC a 0
    EscPosBuilder &doubleSize();    // GS ! 17: double width and double height
    EscPosBuilder &doubleHeight();  // GS ! 1: double height, normal width
    EscPosBuilder &normalSize();    // GS ! 0
    EscPosBuilder &boldOn();        // ESC E 1
    EscPosBuilder &boldOff();       // ESC E 0
    EscPosBuilder &lineFeed();      // LF
    EscPosBuilder &feedAndCut();    // GS V 66 0: feed to the cutting position and cut
    EscPosBuilder &selectWpc1252(); // ESC t 16: the Windows-1252 character table

    // Appends the low byte of every UTF-16 code unit, except the units whose low byte is a
    // control byte (see isSafeTextUnit).
    EscPosBuilder &text(QStringView text);
    // text() followed by LF.
    EscPosBuilder &line(QStringView text);
    // The text as Windows-1252 (TicketText::windows1252), for a printer switched to WPC1252;
    // then LF.
    EscPosBuilder &line1252(QStringView text);
    // A raster image command built by RasterText::command.
    EscPosBuilder &image(const QByteArray &rasterCommand);
    // Appends a stream built by another builder (which obeys the same rule).
    EscPosBuilder &append(const EscPosBuilder &other);

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }

    // Whether a code unit of data may reach the printer. The printer receives only the low
    // 8 bits of each unit, so the test is on that byte, not on the unit: U+011B would
    // otherwise arrive as ESC (0x1B) and U+010A as LF.
    [[nodiscard]] static bool isSafeTextUnit(char16_t unit);

private:
    EscPosBuilder &command(std::initializer_list<char> bytes);

    QByteArray m_bytes;
};
