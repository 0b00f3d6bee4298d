#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// How ticket text reaches paper on a printer at its factory settings. Nothing here ever
// yields a control byte (0x00-0x1F, 0x7F) from data, so an order or restaurant name cannot
// cut paper, open the cash drawer or switch the printer's modes.
namespace TicketText {

// Plain ASCII for tickets and labels that select no code page: accented Latin letters,
// typographic quotes and dashes become their plain forms ('Thé à la menthe – l’été' prints as
// 'The a la menthe - l'ete'); other code points from 32 through 126 stay; everything else is
// dropped.
[[nodiscard]] QString transliterated(QStringView text);

// Windows-1252 bytes for a printer switched to WPC1252 (ESC t 16). A character 1252 lacks goes
// through the transliteration table, else becomes '?' (one per code point); a space it lacks
// becomes a plain space; control characters are dropped.
[[nodiscard]] QByteArray windows1252(QStringView text);

// Whether the text holds a character that Windows-1252 cannot show, even transliterated:
// letters (Arabic), digits (Arabic-Indic) and punctuation alike; control characters and spaces
// do not count. Such a line is drawn as a picture instead.
[[nodiscard]] bool needsPicture(QStringView text);

// The same for plain ASCII tickets (transliterated()): a character the transliteration would
// drop, other than a control character or a space, makes the line a picture.
[[nodiscard]] bool needsPictureInAscii(QStringView text);

// The text to draw as a picture: control characters from data (a tab, a line break) become
// spaces, so that no layout rule of theirs pushes glyphs off the paper.
[[nodiscard]] QString forPicture(QStringView text);

// Words separated by whitespace runs, packed into lines of at most `limit` UTF-16 code units;
// a longer word stands alone, unbroken. Never empty: no words give one empty line.
[[nodiscard]] QStringList wrap(const QString &text, int limit);

} // namespace TicketText
