#pragma once

#include <QChar>

// A character table selected with ESC t n. Bytes 0x20..0x7E are ASCII in every table; the
// upper half depends on the table. Tables this printer does not know, and the control bytes,
// print as '?', so a wrong table shows in the transcript instead of passing silently.
class EscPosCodePage
{
public:
    // ESC t numbers of the known tables (Epson numbering).
    static constexpr int Pc437 = 0; // the usual power-on default
    static constexpr int Pc850 = 2;
    static constexpr int Wpc1252 = 16; // Latin-1 in 0xA0..0xFF
    static constexpr int Pc858 = 19;   // PC850 with the euro sign

    explicit EscPosCodePage(int number = Pc437);

    [[nodiscard]] int number() const { return m_number; }
    [[nodiscard]] static bool isKnown(int number);
    [[nodiscard]] QChar decode(unsigned char byte) const;

private:
    int m_number;
};
