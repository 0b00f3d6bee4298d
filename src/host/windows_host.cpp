/*
 * Connects the Windows-only units to the Qt host. It sets up the console, converts the command
 * line into a QStringList, and provides WindowsHost. When a WindowsHost is built, it places the
 * main window, sets its icon and title-bar theme, and then installs itself as a native event
 * filter so later font and theme messages reload the fonts or apply the theme again.
 */
#include "windows_host.h"

#include "bundled_fonts.h"
#include "command_line_win32.h"
#include "console_win32.h"
#include "title_bar_theme_win32.h"
#include "window_placement_win32.h"

#include <QCoreApplication>
#include <QWindow>

void setUpWindowsConsole()
{
    setUpConsole(systemConsole());
}

QStringList windowsEntryArguments()
{
    QStringList arguments;
    for (const std::string &argument : entryArguments(GetCommandLineW()))
        arguments += QString::fromStdString(argument);
    return arguments;
}

WindowsHost::WindowsHost(QWindow &window, BundledFonts &fonts)
    : m_window(reinterpret_cast<void *>(window.winId())), m_fonts(fonts)
{
    const auto handle = static_cast<HWND>(m_window);
    placeMainWindow(handle);
    setWindowIconFromResource(handle, GetModuleHandleW(nullptr));
    applyTitleBarTheme(handle);
    // The filter is installed only after the first placement and theme, and the destructor removes
    // it before the object is gone.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsHost::~WindowsHost()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowsHost::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Only Windows MSG events are read, and events of other types are passed on untouched.
    if (eventType != "windows_generic_MSG")
        return false;
    const auto *msg = static_cast<const MSG *>(message);
    // Messages for other windows are ignored, so only the main window's changes trigger reloads.
    if (msg->hwnd != static_cast<HWND>(m_window))
        return false;
    switch (hostMessageAction(msg->message, msg->wParam, msg->lParam)) {
    case HostMessageAction::reloadFonts:
        m_fonts.reload();
        break;
    case HostMessageAction::applyTitleBarTheme:
        applyTitleBarTheme(static_cast<HWND>(m_window));
        break;
    case HostMessageAction::none:
        break;
    }
    // Qt handles every message as well.
    return false;
}
