/*
 * Places the main window and sets its icons. The logical 96-DPI rectangle is scaled by the DPI of
 * the monitor nearest its origin, with GetDpiForMonitor looked up at run time and the screen DC's
 * DPI as the fallback. The window is then moved without activating it.
 */
#include "window_placement_win32.h"

namespace {

constexpr unsigned kDefaultDpi = 96;

int scaled(int value, unsigned dpi)
{
    // Scaling multiplies before dividing and then truncates. At 120 DPI, 10 becomes 12.5 → 12 and
    // 900 becomes 1125; at 144 DPI, 1400 becomes 2100.
    return static_cast<int>(static_cast<double>(value) * dpi / kDefaultDpi);
}

// MDT_EFFECTIVE_DPI of GetDpiForMonitor (shcore.dll, Windows 8.1 and later).
constexpr int kEffectiveDpi = 0;
using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);

} // namespace

WindowRect scaledWindowRect(const WindowRect &logical, unsigned dpi)
{
    const unsigned effective = dpi == 0 ? kDefaultDpi : dpi;
    return {scaled(logical.x, effective), scaled(logical.y, effective), scaled(logical.width, effective),
            scaled(logical.height, effective)};
}

unsigned monitorDpiAt(int x, int y)
{
    // MONITOR_DEFAULTTONEAREST picks the closest monitor even when the point lies off every
    // screen.
    const HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    // shcore.dll is loaded at run time, so systems without GetDpiForMonitor still take the
    // fallback below.
    if (const HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        const auto getDpiForMonitor = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        const bool known = getDpiForMonitor != nullptr && monitor != nullptr
            && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY)) && dpiX > 0;
        // The library is freed only after the function pointer has been used for the last time.
        FreeLibrary(shcore);
        if (known)
            return dpiX;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    // If no screen DC or DPI is available, 96 is used, which leaves the rectangle unscaled.
    return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

WindowRect mainWindowRect()
{
    // The DPI is looked up at the unscaled logical origin (10, 10).
    return scaledWindowRect(kMainWindowLogicalRect, monitorDpiAt(kMainWindowLogicalRect.x, kMainWindowLogicalRect.y));
}

bool placeMainWindow(HWND window)
{
    const WindowRect rect = mainWindowRect();
    return SetWindowPos(window, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE)
        != FALSE;
}

bool setWindowIconFromResource(HWND window, HINSTANCE module, int resource)
{
    const auto load = [&](int widthMetric, int heightMetric) {
        // LR_SHARED loads system-managed shared icons, so they are not destroyed here.
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON,
                                             GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric),
                                             LR_DEFAULTCOLOR | LR_SHARED));
    };
    const HICON bigIcon = load(SM_CXICON, SM_CYICON);
    const HICON smallIcon = load(SM_CXSMICON, SM_CYSMICON);
    // Both sizes must load before either is set, so a failure leaves the window's icons unchanged.
    if (bigIcon == nullptr || smallIcon == nullptr)
        return false;
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    return true;
}
