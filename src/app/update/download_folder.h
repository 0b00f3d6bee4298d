#pragma once

#include <QString>

class AsyncMutex;

// What the update service's downloads and the listing and deletion of the download folder share
// (UpdateService): the downloads running in this process, one lock per artifact, and the file
// steps both take.
namespace DownloadFolder {

// Downloads running in this process: while one runs, a temporary file in the folder may be its
// sidecar being written.
int &runningDownloads();

// One download at a time per artifact: both would write the same partial file.
AsyncMutex &artifactMutex(const QString &artifact);

qint64 fileLength(const QString &path);

void removeIfPresent(const QString &path);

} // namespace DownloadFolder
