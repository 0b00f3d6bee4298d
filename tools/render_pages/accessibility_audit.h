#pragma once

#include <QQuickWindow>
#include <QStringList>

// What a screen reader cannot name: every control of a window that a user can reach (Tab, a
// click, a tap) and whose accessible name is empty, as "<object path> (<type>)". Qt publishes
// names only while a screen reader's bus is on: run under scripts/with_accessibility_bus.sh.
namespace accessibilityaudit {

[[nodiscard]] QStringList unnamedControls(QQuickWindow &window);

// Every control a finger taps that is smaller than 44 × 44 device-independent pixels, as
// "<object path> (<type>) W×H".
[[nodiscard]] QStringList smallTapTargets(QQuickWindow &window);

} // namespace accessibilityaudit
