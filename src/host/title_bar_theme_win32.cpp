/*
 * Makes the window's title bar follow the user's light or dark app mode. The registry value
 * AppsUseLightTheme is read, turned into the DWM dark-mode attribute, and set through a setter
 * that is passed in. hostMessageAction picks which window messages call for a font reload or a
 * theme update.
 */
#include "title_bar_theme_win32.h"

#include <dwmapi.h>

#include <cwchar>

std::optional<DWORD> readAppsUseLightTheme(HKEY root, const wchar_t *subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = REG_NONE;
    DWORD value = 0;
    // size goes in as the buffer size and comes back as the number of bytes stored, which is
    // checked below.
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueExW(key, kAppsUseLightThemeValue, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
    // The key is closed before the result is checked, so every path after the open closes it.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    return value;
}

TitleBarTheme applyTitleBarTheme(HWND window, std::optional<DWORD> appsUseLightTheme,
                                 WindowAttributeSetter setAttribute)
{
    // An unreadable value leaves the title bar as it is, and the setter is not called.
    if (!appsUseLightTheme)
        return TitleBarTheme::unchanged;
    // Only 0 means dark, so values 0 → dark and 1 or any other value → light.
    const BOOL dark = *appsUseLightTheme == 0 ? TRUE : FALSE;
    setAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
    // The returned theme is the one requested, whatever the setter returns.
    return dark ? TitleBarTheme::dark : TitleBarTheme::light;
}

TitleBarTheme applyTitleBarTheme(HWND window)
{
    return applyTitleBarTheme(window, readAppsUseLightTheme(), &DwmSetWindowAttribute);
}

HostMessageAction hostMessageAction(UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_FONTCHANGE:
        return HostMessageAction::reloadFonts;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return HostMessageAction::applyTitleBarTheme;
    case WM_SETTINGCHANGE: {
        // For WM_SETTINGCHANGE, lParam may point to the name of the changed area, or be null.
        const auto *area = reinterpret_cast<const wchar_t *>(lParam);
        if (area != nullptr && std::wcscmp(area, L"ImmersiveColorSet") == 0)
            return HostMessageAction::applyTitleBarTheme;
        return HostMessageAction::none;
    }
    default:
        return HostMessageAction::none;
    }
}
