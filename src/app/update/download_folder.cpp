/*
 * Process-wide state for downloads: a counter of running downloads and one lock per artifact, each
 * lock made on first request and kept for the whole run, plus two file helpers.
 */
#include "update/download_folder.h"

#include "core/async_mutex.h"
#include "update/update_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace DownloadFolder {

int &runningDownloads()
{
    static int count = 0;
    return count;
}

AsyncMutex &artifactMutex(const QString &artifact)
{
    // Shared pointers keep each lock at one address when the hash grows and moves its slots.
    static QHash<QString, std::shared_ptr<AsyncMutex>> mutexes;
    std::shared_ptr<AsyncMutex> &slot = mutexes[artifact];
    if (!slot)
        slot = std::make_shared<AsyncMutex>();
    return *slot;
}

qint64 fileLength(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

void removeIfPresent(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw UpdateException(QStringLiteral("%1: could not be deleted").arg(QDir::toNativeSeparators(path)));
}

} // namespace DownloadFolder
