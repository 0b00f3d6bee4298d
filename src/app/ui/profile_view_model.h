#pragma once

#include "ui/screen_view_model.h"

#include <QVariantList>

// The profile tab as far as it goes for now: who is signed in, the language, signing out and
// the change of terminal (for profiles that may reach the settings).
class ProfileViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY appStateChanged)
    Q_PROPERTY(QString name READ name NOTIFY appStateChanged)
    Q_PROPERTY(QString role READ role NOTIFY appStateChanged)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY appStateChanged)
    Q_PROPERTY(QString localeLabel READ localeLabel NOTIFY appStateChanged)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY appStateChanged)
    Q_PROPERTY(bool changeTerminalVisible READ changeTerminalVisible NOTIFY appStateChanged)

public:
    explicit ProfileViewModel(QObject *parent = nullptr);

    // The name's first character in capitals, "?" without a profile or a name.
    [[nodiscard]] QString avatarLetter() const;
    // The profile's name, or the application's title without a profile.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString role() const;
    [[nodiscard]] QString restaurantName() const;
    // The current language code in capitals ("FR").
    [[nodiscard]] QString localeLabel() const { return language().toUpper(); }
    // The chooser's rows (fr, ar, en, es): code, name, selected.
    [[nodiscard]] QVariantList languages() const;
    [[nodiscard]] bool changeTerminalVisible() const;

    // Applies a language, also the current one.
    Q_INVOKABLE void chooseLanguage(const QString &code);
    // After the confirmation: the login screen follows.
    Q_INVOKABLE void logout();
    // After the confirmation: the pairing screen follows.
    Q_INVOKABLE void changeTerminal();
};
