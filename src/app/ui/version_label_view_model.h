#pragma once

#include "ui/page_view_model.h"

#include <QString>

// The version label at the foot of the profile tab: the application's title in the current
// language, a space and the installed version without its build number ("Serveur 0.3.86" for
// the version text "0.3.86+93"); the title alone when there is no version.
class VersionLabelViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY appStateChanged)
    Q_PROPERTY(QString versionText READ versionText WRITE setVersionText NOTIFY appStateChanged)

public:
    explicit VersionLabelViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return labelText(strings().appTitle(), m_versionText); }
    // The build's version text (AppConfig::versionText()) unless set otherwise.
    [[nodiscard]] QString versionText() const { return m_versionText; }
    void setVersionText(const QString &versionText);

    [[nodiscard]] static QString labelText(const QString &appTitle, const QString &versionText);

private:
    QString m_versionText;
};
