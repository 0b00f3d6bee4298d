#pragma once

#include <QString>

// The on-screen amount: French number symbols whatever the display language, exactly two
// decimals, U+202F between groups of three digits, then U+00A0 and the currency code
// ("1 234,50 MAD"). An empty currency means "MAD".
[[nodiscard]] QString formatMoney(double amount, const QString &currency = QStringLiteral("MAD"));

// Wraps text in a left-to-right isolate (U+2066 … U+2069) so an amount or a code keeps its
// order inside a right-to-left line.
[[nodiscard]] QString isolateLtr(const QString &text);
