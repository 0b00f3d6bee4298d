#pragma once

#include "ui/screen_view_model.h"

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppStrings;

// The login screen: the PIN and e-mail forms with their local check, the messages of the
// application state, the language chooser and the change of terminal. Its mode and inputs
// live as long as the screen, across changes of the state.
class LoginViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pinMode READ pinMode WRITE setPinMode NOTIFY formChanged)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(int pinMaxLength READ pinMaxLength CONSTANT)
    Q_PROPERTY(QRegularExpression pinPattern READ pinPattern CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY appStateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY messagesChanged)
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY messagesChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY messagesChanged)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY messagesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY appStateChanged)
    Q_PROPERTY(bool signInEnabled READ signInEnabled NOTIFY appStateChanged)
    Q_PROPERTY(bool changeTerminalEnabled READ changeTerminalEnabled NOTIFY appStateChanged)
    Q_PROPERTY(QString locale READ locale NOTIFY appStateChanged)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY appStateChanged)

public:
    static constexpr int kPinMinLength = 4;
    static constexpr int kPinMaxLength = 6;

    explicit LoginViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool pinMode() const { return m_pinMode; }
    // Switching the form clears the local error; the inputs of both forms are kept.
    void setPinMode(bool pinMode);
    [[nodiscard]] QString pin() const { return m_pin; }
    // Keeps digits only, at most six.
    void setPin(const QString &pin);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] int pinMaxLength() const { return kPinMaxLength; }
    [[nodiscard]] QRegularExpression pinPattern() const;

    // The restaurant's name, or the application's title when no restaurant is known.
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool noticeVisible() const { return !notice().isEmpty(); }
    // The local error when set, otherwise the state's error.
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool errorVisible() const { return !errorText().isEmpty(); }
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool signInEnabled() const { return !busy(); }
    [[nodiscard]] bool changeTerminalEnabled() const { return !busy(); }
    [[nodiscard]] QString locale() const;
    // The rows of the language chooser, in chooser order: code (upper case), language,
    // its own name and whether it is the current one.
    [[nodiscard]] QVariantList languages() const;

    // Checks the form and signs in; a form that fails the check sets `invalidLogin` and
    // calls nothing. Does nothing while an operation is running.
    Q_INVOKABLE void submit();
    // Persists and applies the language, also when it is the current one.
    Q_INVOKABLE void chooseLanguage(const QString &code);
    // Forgets this terminal's pairing (after the user confirmed it).
    Q_INVOKABLE void changeTerminal();

signals:
    void formChanged();
    void messagesChanged();

protected:
    // The state's notice and error are messages of this screen too.
    void stateChanged() override { emit messagesChanged(); }

private:
    void setLocalError(std::optional<QString> error);

    bool m_pinMode = true;
    QString m_pin;
    QString m_email;
    QString m_password;
    std::optional<QString> m_localError;
};
