/*
 * Exposes the controller's state to the app shell as properties that all notify through one
 * changed signal, emitted after every controller state change. Most getters read the state afresh.
 * The strings table is cached instead, and rebuilt only when the locale differs from the one it
 * was built for.
 */
#include "ui/shell_view_model.h"

#include "state/app_controller.h"

ShellViewModel::ShellViewModel(AppController &controller, QString baseUrl, QObject *parent)
    : QObject(parent), m_controller(&controller), m_baseUrl(std::move(baseUrl))
{
    connect(&controller, &AppController::stateChanged, this, &ShellViewModel::refresh);
    // Fills the strings table before QML first reads it.
    refresh();
}

void ShellViewModel::refresh()
{
    // The table is rebuilt only when the language changes.
    if (m_strings.isEmpty() || m_stringsLocale != locale()) {
        m_stringsLocale = locale();
        m_strings = AppStrings::of(m_stringsLocale).toVariantMap();
    }
    emit changed();
}

QString ShellViewModel::pageName() const
{
    switch (m_controller->state().phase) {
    case AppPhase::Loading:
        return QStringLiteral("LoadingPage");
    case AppPhase::Pairing:
        return QStringLiteral("PairingPage");
    case AppPhase::Login:
        return QStringLiteral("LoginPage");
    case AppPhase::Ready:
        return QStringLiteral("HomePage");
    }
    // Reached only for a phase value outside the four cases, and falls back to the loading page.
    return QStringLiteral("LoadingPage");
}

QString ShellViewModel::locale() const
{
    return m_controller->state().locale;
}
bool ShellViewModel::rightToLeft() const
{
    return m_controller->state().strings().isRtl();
}
QString ShellViewModel::title() const
{
    return m_controller->state().strings().appTitle();
}
bool ShellViewModel::busy() const
{
    return m_controller->state().busy;
}
bool ShellViewModel::online() const
{
    return m_controller->state().online;
}
QString ShellViewModel::error() const
{
    return m_controller->state().error.value_or(QString());
}
QString ShellViewModel::notice() const
{
    return m_controller->state().notice.value_or(QString());
}

QString ShellViewModel::restaurantName() const
{
    const auto &restaurant = m_controller->state().restaurant;
    return restaurant ? restaurant->name : QString();
}

QVariantMap ShellViewModel::updateSettings() const
{
    return m_controller->state().updates.toVariantMap();
}
