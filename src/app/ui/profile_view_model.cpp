#include "ui/profile_view_model.h"

#include "state/app_controller.h"
#include "update/update_labels.h"

#include <QVariantMap>

ProfileViewModel::ProfileViewModel(QObject *parent) : ScreenViewModel(parent) {}

QString ProfileViewModel::avatarLetter() const
{
    const AppState &current = state();
    if (!current.waiter || current.waiter->name.isEmpty())
        return QStringLiteral("?");
    // A letter outside the first plane is two code units: keep both.
    const QString name = current.waiter->name;
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QString ProfileViewModel::name() const
{
    const AppState &current = state();
    return current.waiter ? current.waiter->name : strings().appTitle();
}

QString ProfileViewModel::role() const
{
    const AppState &current = state();
    return current.waiter ? current.waiter->role : QString();
}

QString ProfileViewModel::restaurantName() const
{
    const AppState &current = state();
    return current.restaurant ? current.restaurant->name : QString();
}

QVariantList ProfileViewModel::languages() const
{
    const QString current = language();
    QVariantList rows;
    for (const QString &code : AppStrings::languageCodes()) {
        rows.append(QVariantMap{{QStringLiteral("code"), code},
                                {QStringLiteral("name"), AppStrings::languageName(code)},
                                {QStringLiteral("selected"), code == current}});
    }
    return rows;
}

bool ProfileViewModel::settingsVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canAccessSettings;
}

bool ProfileViewModel::printQueueVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->showPrintQueue;
}

bool ProfileViewModel::closeSessionVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canCloseSession();
}


QString ProfileViewModel::updatesTitle() const
{
    return UpdateLabels::forLocale(language()).title();
}

QString ProfileViewModel::updatesSubtitle() const
{
    return UpdateLabels::forLocale(language()).installedVersion();
}

void ProfileViewModel::setShowProductImages(bool value)
{
    if (AppController *target = controller(); target && !isClosed() && settingsVisible())
        target->setShowProductImages(value);
}

void ProfileViewModel::closeSession()
{
    if (AppController *target = controller(); target && !isClosed() && closeSessionVisible())
        target->closeSession();
}

void ProfileViewModel::chooseLanguage(const QString &code)
{
    if (AppController *target = controller(); target && !isClosed())
        target->setLocale(code);
}

void ProfileViewModel::logout()
{
    if (AppController *target = controller(); target && !isClosed())
        target->logout();
}

void ProfileViewModel::changeTerminal()
{
    if (AppController *target = controller(); target && !isClosed() && changeTerminalVisible())
        target->changeTerminal();
}
