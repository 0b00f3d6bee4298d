#include "core/process_runner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

bool SystemProcessRunner::startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    // No standard streams are handed on: the installer lives on after this program, and a write
    // into a pipe whose reader has gone would kill it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

void SystemProcessRunner::endProgram(int exitCode)
{
    QCoreApplication::exit(exitCode);
}
