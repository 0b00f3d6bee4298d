/*
 * "0.3.86+93" gives build 93 whatever the build text; "0.3.86" with " 93 " gives 93; no decimal in
 * either gives 0.
 */
#include "update/installed_version.h"

#include "update/version_text.h"

InstalledVersion InstalledVersion::fromTexts(const QString &versionText, const QString &buildText)
{
    const VersionText::Split split = VersionText::split(versionText);
    std::optional<qint64> build;
    if (split.build)
        build = VersionText::decimal(*split.build);
    if (!build)
        build = VersionText::decimal(buildText.trimmed());
    return InstalledVersion{split.version, build.value_or(0)};
}
