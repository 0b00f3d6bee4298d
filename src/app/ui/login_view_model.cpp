/*
 * Keeps the login screen's form inputs and a local error, and reads the notice, error, busy flag
 * and locale from the controller's state, falling back to defaults when no controller is set.
 * submit checks the active form locally and hands it to the controller's login. The outcome comes
 * back only through the state, which the stateChanged override relays as messagesChanged.
 */
#include "ui/login_view_model.h"

#include "i18n/app_strings.h"
#include "state/app_controller.h"

#include <QVariantMap>

LoginViewModel::LoginViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

void LoginViewModel::setPinMode(bool pinMode)
{
    if (m_pinMode == pinMode)
        return;
    m_pinMode = pinMode;
    emit formChanged();
    // A check error about the other form would be stale once the form is switched.
    setLocalError(std::nullopt);
}

void LoginViewModel::setPin(const QString &pin)
{
    // Keeps digits in order until six are kept: "12a345678" becomes "123456", with the a dropped
    // for not being a digit and the 7 and 8 for length.
    QString digits;
    for (const QChar c : pin) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < kPinMaxLength)
            digits.append(c);
    }
    // Also announced when only the refused characters went away, so the field shows the kept text.
    if (digits == m_pin && digits == pin)
        return;
    m_pin = digits;
    emit formChanged();
}

void LoginViewModel::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit formChanged();
}

void LoginViewModel::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit formChanged();
}

QRegularExpression LoginViewModel::pinPattern() const
{
    // With the maximum of six this is "[0-9]{0,6}", the same rule setPin applies.
    return QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kPinMaxLength));
}

QString LoginViewModel::subtitle() const
{
    const AppController *observed = controller();
    if (observed && observed->state().restaurant)
        return observed->state().restaurant->name;
    return strings().appTitle();
}

QString LoginViewModel::notice() const
{
    const AppController *observed = controller();
    return observed ? observed->state().notice.value_or(QString()) : QString();
}

QString LoginViewModel::errorText() const
{
    if (m_localError)
        return *m_localError;
    const AppController *observed = controller();
    return observed ? observed->state().error.value_or(QString()) : QString();
}

bool LoginViewModel::busy() const
{
    const AppController *observed = controller();
    return observed && observed->state().busy;
}

QString LoginViewModel::locale() const
{
    const AppController *observed = controller();
    // Without a controller, the language AppStrings gives for an empty code.
    return observed ? observed->state().locale : AppStrings::of(QString()).language();
}

QVariantList LoginViewModel::languages() const
{
    const QString current = locale();
    QVariantList rows;
    for (const QString &code : AppStrings::languageCodes()) {
        rows.append(QVariantMap{{QStringLiteral("code"), code},
                                {QStringLiteral("label"), code.toUpper()},
                                {QStringLiteral("name"), AppStrings::languageName(code)},
                                {QStringLiteral("selected"), code == current}});
    }
    return rows;
}

void LoginViewModel::setLocalError(std::optional<QString> error)
{
    // Emits only on a real change, so clearing an unset error stays quiet.
    if (m_localError == error)
        return;
    m_localError = std::move(error);
    emit messagesChanged();
}

void LoginViewModel::submit()
{
    AppController *target = controller();
    // A second submit while the controller is busy is dropped rather than queued.
    if (!target || busy())
        return;
    // The previous local error goes first, so a form that now passes shows only the state's
    // messages.
    setLocalError(std::nullopt);
    if (m_pinMode) {
        const QString pin = m_pin.trimmed();
        // Only the length is checked here, since setPin already kept digits alone: "123" fails and
        // "1234" is sent.
        if (pin.size() < kPinMinLength) {
            setLocalError(strings().invalidLogin());
            return;
        }
        // The outcome is seen through the state: busy, then an error or the next phase.
        target->login(pin);
        return;
    }
    const QString email = m_email.trimmed();
    // The e-mail is trimmed before checking and sending; the password is sent as typed.
    if (email.isEmpty() || m_password.isEmpty()) {
        setLocalError(strings().invalidLogin());
        return;
    }
    target->login(std::nullopt, email, m_password);
}

void LoginViewModel::chooseLanguage(const QString &code)
{
    if (AppController *target = controller())
        target->setLocale(code);
}

void LoginViewModel::changeTerminal()
{
    AppController *target = controller();
    // The busy check repeats the button's enabled rule for calls that arrive without the button.
    if (!target || !changeTerminalEnabled())
        return;
    target->changeTerminal();
}
