#pragma once

#include <QColor>
#include <QString>

// The corner of the window in which the update banner stands.
enum class UpdateBannerPosition { topLeft, topRight, bottomLeft, bottomRight };

// The constant configuration shared by the update service, the update gate and the updates
// screen.
struct UpdateAppConfig
{
    // Path segment of the release endpoints, and application of releases inferred from files.
    QString applicationId = QStringLiteral("waiter");
    // First part of the name of every downloaded file ("tavelo-0.3.87_94.exe").
    QString artifactPrefix = QStringLiteral("tavelo");
    UpdateBannerPosition bannerPosition = UpdateBannerPosition::topLeft;
    // Opaque dark blue, ARGB.
    QRgb bannerColor = 0xFF1E3A5F;

    // The platform segment of the release endpoints.
    static constexpr auto kPlatform = "windows";
};
