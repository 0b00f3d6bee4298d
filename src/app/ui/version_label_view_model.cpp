/*
 * Holds the version text shown in the label, starting from the build's own, and signals only when
 * a new text differs.
 */
#include "ui/version_label_view_model.h"

#include "core/app_config.h"

VersionLabelViewModel::VersionLabelViewModel(QObject *parent)
    : PageViewModel(parent), m_versionText(AppConfig::versionText())
{ }

void VersionLabelViewModel::setVersionText(const QString &versionText)
{
    if (versionText == m_versionText)
        return;
    m_versionText = versionText;
    emit appStateChanged();
}

QString VersionLabelViewModel::labelText(const QString &appTitle, const QString &versionText)
{
    // Only the part before the first '+' counts: "0.3.86+93" gives "0.3.86", and "+93" gives "",
    // so the title stands alone.
    const QString version = versionText.section(QLatin1Char('+'), 0, 0).trimmed();
    return version.isEmpty() ? appTitle : appTitle + QLatin1Char(' ') + version;
}
