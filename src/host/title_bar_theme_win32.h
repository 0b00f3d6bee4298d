#pragma once

// Qt-free: built only for Windows. The title bar follows the user's light or dark app mode.

#include "core/windows_headers_win32.h"

#include <optional>

// Where Windows keeps the app mode of the current user.
inline constexpr const wchar_t *kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const wchar_t *kAppsUseLightThemeValue = L"AppsUseLightTheme";
// The desktop window manager's immersive dark mode attribute (a 4-byte boolean).
inline constexpr DWORD kImmersiveDarkModeAttribute = 20;

// The DWORD value AppsUseLightTheme under a key; none when the key or the value is missing, or the
// value is not a REG_DWORD of exactly 4 bytes.
[[nodiscard]] std::optional<DWORD> readAppsUseLightTheme(HKEY root = HKEY_CURRENT_USER,
                                                         const wchar_t *subKey = kPersonalizeKey);

enum class TitleBarTheme { unchanged, dark, light };

// DwmSetWindowAttribute's shape, so the attribute can be observed.
using WindowAttributeSetter = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);

// Sets the dark title bar when the value is 0 and the light one for any other value; changes
// nothing when the value could not be read.
TitleBarTheme applyTitleBarTheme(HWND window, std::optional<DWORD> appsUseLightTheme,
                                 WindowAttributeSetter setAttribute);

// The same with the current user's registry value and the desktop window manager.
TitleBarTheme applyTitleBarTheme(HWND window);

// What the host does on a message to its main window, besides what the toolkit does.
enum class HostMessageAction { none, reloadFonts, applyTitleBarTheme };

// WM_FONTCHANGE reloads the fonts; WM_DWMCOLORIZATIONCOLORCHANGED and the "ImmersiveColorSet"
// setting change (sent when the user switches between light and dark app mode) apply the title-bar
// theme again.
[[nodiscard]] HostMessageAction hostMessageAction(UINT message, WPARAM wParam, LPARAM lParam);
