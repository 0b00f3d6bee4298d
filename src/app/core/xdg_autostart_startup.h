#pragma once

#include "core/windows_startup.h"

#include <QString>

// Linux: the desktop session's autostart entry "tavelo.desktop" in the "autostart" folder of the
// user's configuration folder (XDG_CONFIG_HOME, usually ~/.config), whose Exec line starts the
// executable, quoted.
class XdgAutostartStartup final : public WindowsStartup
{
public:
    XdgAutostartStartup(QString configFolder, QString executablePath);

    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<bool> setEnabled(bool enabled) override;

    [[nodiscard]] QString entryPath() const;
    // The Exec value that starts the executable: the path as one double-quoted argument, with
    // the quoting and string escapes of the desktop entry format; empty for a path that cannot
    // be written on one line.
    [[nodiscard]] static QString execValue(const QString &executablePath);
    // The whole entry written for the executable.
    [[nodiscard]] static QByteArray entryText(const QString &executablePath);

private:
    QString m_configFolder;
    QString m_executablePath;
};
