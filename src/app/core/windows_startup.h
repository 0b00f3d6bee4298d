#pragma once

#include <QCoro/QCoroTask>

#include <memory>

// Whether the terminal opens by itself when the user signs in to the computer: the current
// user's Run key entry on Windows, an XDG autostart entry on Linux. A seam: tests use their own.
// Neither operation fails; every failure answers false.
class WindowsStartup
{
public:
    virtual ~WindowsStartup() = default;

    // True when the entry starts this very executable; an entry of another copy counts as off.
    virtual QCoro::Task<bool> isEnabled() = 0;
    // Turning on writes the entry for this executable (replacing another copy's) and answers
    // whether that worked; turning off removes it and answers true also when it was not there.
    virtual QCoro::Task<bool> setEnabled(bool enabled) = 0;

    // The entry of this platform for the running executable.
    [[nodiscard]] static std::unique_ptr<WindowsStartup> platform();
};
