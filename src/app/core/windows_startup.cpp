/*
 * Picks the build platform's startup entry: the Run key on Windows, elsewhere an XDG autostart
 * entry for this executable under the user's configuration folder.
 */
#include "core/windows_startup.h"

#include "core/run_key_startup.h"
#include "core/xdg_autostart_startup.h"

#include <QCoreApplication>
#include <QStandardPaths>

std::unique_ptr<WindowsStartup> WindowsStartup::platform()
{
#ifdef Q_OS_WIN
    return std::make_unique<RunKeyStartup>();
#else
    return std::make_unique<XdgAutostartStartup>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QCoreApplication::applicationFilePath());
#endif
}
