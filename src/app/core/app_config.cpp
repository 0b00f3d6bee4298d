/*
 * Holds the backend base URL, stripped of every trailing slash, and the build's version text, both
 * fixed when the program is compiled.
 */
#include "core/app_config.h"

namespace {
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}
} // namespace

AppConfig::AppConfig() : AppConfig(QStringLiteral(TAVELO_BASE_URL))
{ }

AppConfig::AppConfig(QString baseUrl) : m_baseUrl(withoutTrailingSlash(std::move(baseUrl)))
{ }

QString AppConfig::versionText()
{
    return QStringLiteral(TAVELO_VERSION_TEXT);
}
