#pragma once

#include <QString>

// The fixed configuration of this build: the backend's base URL is chosen when the
// program is built (CMake cache variable TAVELO_BASE_URL) and nothing changes it later.
class AppConfig
{
public:
    // The build's own configuration.
    AppConfig();
    // A configuration with another base URL (tests and tools).
    explicit AppConfig(QString baseUrl);

    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    // The version text of this build ("version+build").
    [[nodiscard]] static QString versionText();

private:
    QString m_baseUrl;
};
