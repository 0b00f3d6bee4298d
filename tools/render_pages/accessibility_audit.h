#pragma once

#include <QQuickWindow>
#include <QStringList>

// What a screen reader cannot name: every control of a window that a user can reach (Tab, a
// click, a tap) and whose accessible name is empty, as "<object path> (<type>)".
namespace accessibilityaudit {

// Turns the accessibility of the application on, as a screen reader does when it starts, so the
// controls publish their roles and names. Call once, before the first window is made.
void activate();

[[nodiscard]] QStringList unnamedControls(QQuickWindow &window);

// Every control a finger taps that is smaller than 44 × 44 device-independent pixels, as
// "<object path> (<type>) W×H".
[[nodiscard]] QStringList smallTapTargets(QQuickWindow &window);

} // namespace accessibilityaudit
