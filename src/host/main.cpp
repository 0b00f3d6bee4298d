// The terminal's host program: starts the application library and owns the window. What it does
// on each platform, and which part Qt does, is listed in docs/DESKTOP_HOST.md.
#include "application.h"
#include "bundled_fonts.h"
#include "core/secure_store.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

#ifdef Q_OS_WIN
#include "windows_host.h"
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    setUpWindowsConsole();
#endif
    QGuiApplication qtApp(argc, argv);
#ifdef Q_OS_WIN
    // The arguments handed on to the application (which ignores them), converted by the host's
    // own rules; QCoreApplication::arguments() keeps Qt's conversion.
    qtApp.setProperty("entryArguments", windowsEntryArguments());
#endif

    BundledFonts fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    fonts.load();

    TaveloApplication application;
    if (!application.start()) {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return 1;
    }
#ifdef Q_OS_WIN
    auto *window = qobject_cast<QQuickWindow *>(application.engine().rootObjects().constFirst());
    WindowsHost windowsHost(*window, fonts);
#endif
    return QGuiApplication::exec();
}
