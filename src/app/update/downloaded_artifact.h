#pragma once

#include "update/app_release.h"

#include <QString>

// A release file in the download folder, with the release it belongs to.
struct DownloadedArtifact
{
    AppRelease release;
    QString path;
    qint64 size = 0; // 0 when not known

    bool operator==(const DownloadedArtifact &) const = default;
};
