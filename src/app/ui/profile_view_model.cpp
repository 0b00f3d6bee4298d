#include "ui/profile_view_model.h"

#include "state/app_controller.h"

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

namespace {

// The updates entry's title and subtitle: the updates screen's own texts, which follow the
// language as "ar", "en", "es", or French for any other code.
QPair<QString, QString> updatesEntryTexts(const QString &language)
{
    if (language == QLatin1String("ar"))
        return {QStringLiteral("التحديثات"), QStringLiteral("الإصدار المثبت")};
    if (language == QLatin1String("en"))
        return {QStringLiteral("Updates"), QStringLiteral("Installed version")};
    if (language == QLatin1String("es"))
        return {QStringLiteral("Actualizaciones"), QStringLiteral("Versión instalada")};
    return {QStringLiteral("Mises à jour"), QStringLiteral("Version installée")};
}

} // namespace

QString ProfileViewModel::updatesTitle() const
{
    return updatesEntryTexts(language()).first;
}

QString ProfileViewModel::updatesSubtitle() const
{
    return updatesEntryTexts(language()).second;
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
