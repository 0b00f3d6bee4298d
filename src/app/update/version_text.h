#pragma once

#include <QList>
#include <QString>

#include <optional>

// Version texts of releases and of the installed program ("v1.2.3+45", "0.3.86"). A text
// longer than kMaxLength is no version: it is refused whole before it is read, and every
// function reads in one pass over the text.
namespace VersionText {

// Far longer than any version ("1.2.3-beta.4+5678" is 17).
constexpr qsizetype kMaxLength = 64;

struct Split
{
    QString version;              // the part before the first "+"
    std::optional<QString> build; // the part after the first "+", when there is one
};

// Trims the text, removes one leading "v" or "V" and splits it at "+". A text too long gives
// an empty version and no build.
[[nodiscard]] Split split(const QString &text);

// The value of a text made of decimal digits only, or nothing (also when it overflows or is
// too long).
[[nodiscard]] std::optional<qint64> decimal(const QString &text);

// The integers of a version: everything from the first "+" on is dropped, the rest is split at
// "." and every non-digit is removed from each piece (an empty piece counts as 0). A text too
// long has none, and so compares as 0.
[[nodiscard]] QList<qint64> parts(const QString &version);

// Negative, zero or positive as a is older than, equal to or newer than b; missing pieces count
// as 0, so 1.2 equals 1.2.0.
[[nodiscard]] int compare(const QString &a, const QString &b);

// True for dot-separated pieces that each hold at least one decimal digit ("2.0-rc1" is one,
// "", "abc", "1..2" and a text too long are not).
[[nodiscard]] bool isVersion(const QString &version);

} // namespace VersionText
