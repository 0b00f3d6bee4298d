#pragma once

// Qt-free: built only for Windows. Where the main window opens, and its icon.

#include "core/windows_headers_win32.h"

// A window's outer rectangle: origin and size.
struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

// The main window's place in logical pixels (96 DPI).
inline constexpr WindowRect kMainWindowLogicalRect{10, 10, 1400, 900};
// The executable's icon group resource: the window and task-bar icon.
inline constexpr int kMainIconResource = 101;

// The rectangle scaled by dpi / 96, each value cut to whole pixels. A DPI of 0 (unknown) counts as
// 96.
[[nodiscard]] WindowRect scaledWindowRect(const WindowRect &logical, unsigned dpi);

// The DPI of the monitor nearest to a point (GetDpiForMonitor where the system has it, otherwise
// the screen's DPI).
[[nodiscard]] unsigned monitorDpiAt(int x, int y);

// The main window's rectangle on the monitor nearest to its logical origin.
[[nodiscard]] WindowRect mainWindowRect();

// Moves and sizes a window to mainWindowRect() without activating it or changing its Z order.
bool placeMainWindow(HWND window);

// Gives a window the big and small icons of a module's icon group resource. False when the module
// has no such icon.
bool setWindowIconFromResource(HWND window, HINSTANCE module, int resource = kMainIconResource);
