#pragma once

#include <QString>

// The running program's version (without build suffix) and its build number (0 when unknown).
struct InstalledVersion
{
    QString version;
    qint64 buildNumber = 0;

    // From the program's version text ("0.3.86+93") and build-number text: the build is the
    // suffix of the version text when it is a decimal integer, else the build-number text when
    // it is one, else 0.
    [[nodiscard]] static InstalledVersion fromTexts(const QString &versionText, const QString &buildText);

    bool operator==(const InstalledVersion &) const = default;
};
