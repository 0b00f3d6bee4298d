#include "printing/ticket_text.h"

#include <array>
#include <string_view>

namespace {

// Each character of kAccented becomes the character of kPlain at the same index.
constexpr std::u16string_view kAccented =
    u"àáâãäåçèéêëìíîïñòóôõöùúûüýÿÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ\u2019\u2018\u201C\u201D\u2013\u2014";
constexpr std::string_view kPlain = "aaaaaaceeeeiiiinooooouuuuyyAAAAAACEEEEIIIINOOOOOUUUUY''\"\"--";
static_assert(kAccented.size() == 59 && kPlain.size() == kAccented.size());

// Bytes 0x80..0x9F of Windows-1252 as code points (0: not assigned).
constexpr std::array<char16_t, 32> kUpperControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The 1252 byte of a code point, or 0 when 1252 has none.
unsigned char byteIn1252(char32_t code)
{
    if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF))
        return static_cast<unsigned char>(code);
    for (std::size_t i = 0; i < kUpperControls.size(); ++i) {
        if (kUpperControls[i] != 0 && kUpperControls[i] == code)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

std::u16string_view::size_type transliterationOf(char32_t code)
{
    // The table holds no ASCII: most characters of a ticket need no search.
    if (code < 0x80 || code > 0xFFFF)
        return std::u16string_view::npos;
    return kAccented.find(static_cast<char16_t>(code));
}

bool isControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

} // namespace

namespace TicketText {

QString transliterated(QStringView text)
{
    // Code points above U+FFFF are never kept nor replaced, so both halves of a surrogate
    // pair go together and a unit-by-unit walk gives the code-point result.
    QString result;
    result.reserve(text.size());
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        const auto entry = transliterationOf(code);
        if (entry != std::u16string_view::npos)
            result.append(QLatin1Char(kPlain[entry]));
        else if (code >= 32 && code <= 126)
            result.append(unit);
    }
    return result;
}

QByteArray windows1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        if (isControl(code))
            continue;
        if (const unsigned char byte = byteIn1252(code)) {
            bytes.append(static_cast<char>(byte));
            continue;
        }
        if (QChar::isSpace(code)) {
            bytes.append(' '); // a space 1252 lacks (a narrow no-break space) is still a space
            continue;
        }
        const auto entry = transliterationOf(code);
        bytes.append(entry != std::u16string_view::npos ? kPlain[entry] : '?');
    }
    return bytes;
}

bool needsPicture(QStringView text)
{
    for (const char32_t code : text.toUcs4()) {
        if (isControl(code) || QChar::isSpace(code))
            continue;
        if (byteIn1252(code) == 0 && transliterationOf(code) == std::u16string_view::npos)
            return true;
    }
    return false;
}

bool needsPictureInAscii(QStringView text)
{
    for (const char32_t code : text.toUcs4()) {
        if (isControl(code) || QChar::isSpace(code) || (code >= 32 && code <= 126))
            continue;
        if (transliterationOf(code) == std::u16string_view::npos)
            return true;
    }
    return false;
}

QString forPicture(QStringView text)
{
    QString result = text.toString();
    for (QChar &unit : result) {
        if (isControl(unit.unicode()))
            unit = u' ';
    }
    return result;
}

QStringList wrap(const QString &text, int limit)
{
    QStringList lines;
    QString current;
    qsizetype at = 0;
    while (at < text.size()) {
        // Words are separated by Unicode whitespace (QChar::isSpace), so a no-break space
        // separates them too.
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !text.at(at).isSpace())
            ++at;
        if (at == start)
            break;
        const QStringView word = QStringView(text).sliced(start, at - start);
        const qsizetype candidateLength = current.isEmpty() ? word.size() : current.size() + 1 + word.size();
        if (candidateLength > limit && !current.isEmpty()) {
            lines.append(current);
            current = word.toString();
        } else {
            if (!current.isEmpty())
                current.append(u' ');
            current.append(word);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

} // namespace TicketText
