#pragma once

// The Windows side of the host program: the Qt host calls it under Q_OS_WIN; each step is done by
// a Qt-free unit (*_win32.cpp). Built only for Windows.

#include <QAbstractNativeEventFilter>
#include <QStringList>

class BundledFonts;
class QWindow;

// Before the toolkit starts: attaches to the parent's console, or opens one under a debugger.
void setUpWindowsConsole();

// The command line's arguments after the program, converted from UTF-16 (an argument that is not
// valid UTF-16 becomes empty).
[[nodiscard]] QStringList windowsEntryArguments();

// Once the main window exists: places it at its DPI-scaled rectangle, gives it icon 101, sets its
// title bar to the user's app mode, and follows font and colour-scheme changes.
class WindowsHost final : public QAbstractNativeEventFilter
{
public:
    WindowsHost(QWindow &window, BundledFonts &fonts);
    ~WindowsHost() override;
    WindowsHost(const WindowsHost &) = delete;
    WindowsHost &operator=(const WindowsHost &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void *m_window; // HWND
    BundledFonts &m_fonts;
};
