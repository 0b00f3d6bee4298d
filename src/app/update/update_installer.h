#pragma once

#include <QString>
#include <QStringList>

class ProcessRunner;

// What an installation came back with. `started`: the installer runs and this program is
// ending. `unsupported`: the installer file could not be started.
enum class UpdateInstallOutcome { started, unsupported };

// Hands a verified release file to the operating system: starts it detached with the silent
// switches of its installer, then ends this program so that the release can replace it.
class UpdateInstaller
{
public:
    explicit UpdateInstaller(ProcessRunner &runner) : m_runner(runner) { }

    // Callers have checked the file's digest; see UpdateLauncher.
    UpdateInstallOutcome install(const QString &file);

    // Install without any window, no message boxes, no restart of the computer, and close the
    // applications that hold files being replaced.
    [[nodiscard]] static QStringList switches();

private:
    ProcessRunner &m_runner;
};
