/*
 * Starts an installer file detached with fixed silent switches, then ends this program through the
 * same process runner.
 */
#include "update/update_installer.h"

#include "core/process_runner.h"

#include <QFile>
#include <QFileInfo>

QStringList UpdateInstaller::switches()
{
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
            QStringLiteral("/CLOSEAPPLICATIONS")};
}

UpdateInstallOutcome UpdateInstaller::install(const QString &file)
{
    const QFileInfo info(file);
    // A missing path or a directory returns unsupported without starting anything.
    if (!info.isFile())
        return UpdateInstallOutcome::unsupported;
#ifndef Q_OS_WIN
    // A downloaded file carries no execute permission here; Windows needs none.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
#endif
    if (!m_runner.startDetached(info.absoluteFilePath(), switches()))
        return UpdateInstallOutcome::unsupported;
    // The program is ended only after a successful start; a failed start leaves it running.
    m_runner.endProgram(0);
    return UpdateInstallOutcome::started;
}
