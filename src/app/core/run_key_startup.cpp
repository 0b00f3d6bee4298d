/*
 * Reads and sets the Run-key start entry for the running executable or a given one, building a
 * fresh WindowsRunEntry for each call. Off Windows, both operations complete at once with false.
 */
#include "core/run_key_startup.h"

#ifdef Q_OS_WIN

#include "core/windows_run_entry_win32.h"

#include <QDir>

namespace {

WindowsRunEntry entryFor(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return WindowsRunEntry(WindowsRunEntry::currentExecutablePath());
    // A given path gets native separators and becomes a wide string before it is handed to
    // WindowsRunEntry.
    return WindowsRunEntry(QDir::toNativeSeparators(executablePath).toStdWString());
}

} // namespace

RunKeyStartup::RunKeyStartup(QString executablePath) : m_executablePath(std::move(executablePath))
{ }

// Registry calls return at once; they run on the caller's thread.
QCoro::Task<bool> RunKeyStartup::isEnabled()
{
    co_return entryFor(m_executablePath).isEnabled();
}

QCoro::Task<bool> RunKeyStartup::setEnabled(bool enabled)
{
    const WindowsRunEntry entry = entryFor(m_executablePath);
    co_return enabled ? entry.enable() : entry.disable();
}

#else

RunKeyStartup::RunKeyStartup(QString executablePath) : m_executablePath(std::move(executablePath))
{ }

QCoro::Task<bool> RunKeyStartup::isEnabled()
{
    co_return false;
}

QCoro::Task<bool> RunKeyStartup::setEnabled(bool)
{
    co_return false;
}

#endif
