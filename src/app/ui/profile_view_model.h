#pragma once

#include "ui/screen_view_model.h"

#include <QVariantList>

// The profile tab: who is signed in, the language, the terminal's settings and maintenance
// pages as the profile may reach them, and the three ways to leave (sign out, close the work
// session, change of terminal).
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
    Q_PROPERTY(bool settingsVisible READ settingsVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool showProductImages READ showProductImages NOTIFY appStateChanged)
    Q_PROPERTY(QString updatesTitle READ updatesTitle NOTIFY appStateChanged)
    Q_PROPERTY(QString updatesSubtitle READ updatesSubtitle NOTIFY appStateChanged)
    Q_PROPERTY(bool printQueueVisible READ printQueueVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool closeSessionVisible READ closeSessionVisible NOTIFY appStateChanged)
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
    // The product pictures and start-with-Windows switches, the printer settings, the ticket
    // numbering and the change of terminal: profiles that may reach the settings.
    [[nodiscard]] bool settingsVisible() const;
    [[nodiscard]] bool showProductImages() const { return state().showProductImages; }
    // The updates entry, in the update texts of the current language ("Mises à jour" over
    // "Version installée").
    [[nodiscard]] QString updatesTitle() const;
    [[nodiscard]] QString updatesSubtitle() const;
    [[nodiscard]] bool printQueueVisible() const;
    // The permission "close_session".
    [[nodiscard]] bool closeSessionVisible() const;
    [[nodiscard]] bool changeTerminalVisible() const { return settingsVisible(); }

    // Applies a language, also the current one.
    Q_INVOKABLE void chooseLanguage(const QString &code);
    Q_INVOKABLE void setShowProductImages(bool value);
    // After the confirmation: the login screen follows.
    Q_INVOKABLE void logout();
    // After the confirmation: the login screen follows, with its "session closed" notice.
    Q_INVOKABLE void closeSession();
    // After the confirmation: the pairing screen follows.
    Q_INVOKABLE void changeTerminal();
};
