#pragma once

#include <QList>
#include <QString>

#include <optional>

// Version texts of releases and of the installed program ("v1.2.3+45", "0.3.86").
namespace VersionText {

struct Split
{
    QString version;            // the part before the first "+"
    std::optional<QString> build; // the part after the first "+", when there is one
};

// Trims the text, removes one leading "v" or "V" and splits it at "+".
[[nodiscard]] Split split(const QString &text);

// The value of a text made of decimal digits only, or nothing (also when it overflows).
[[nodiscard]] std::optional<qint64> decimal(const QString &text);

// The integers of a version: everything from the first "+" on is dropped, the rest is split at
// "." and every non-digit is removed from each piece (an empty piece counts as 0).
[[nodiscard]] QList<qint64> parts(const QString &version);

// Negative, zero or positive as a is older than, equal to or newer than b; missing pieces count
// as 0, so 1.2 equals 1.2.0.
[[nodiscard]] int compare(const QString &a, const QString &b);

// True for dot-separated pieces that each hold at least one decimal digit ("2.0-rc1" is one,
// "", "abc" and "1..2" are not).
[[nodiscard]] bool isVersion(const QString &version);

} // namespace VersionText
