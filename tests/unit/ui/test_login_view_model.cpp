/*
 * Checks the login screen's view-model against a fresh fixture per test, which supplies a fake
 * API, an in-memory secure store and a scripted controller whose state the model follows. init
 * points the model at the fixture's services and makes every login call fail with a 401, so a
 * valid submit sends one call and the screen stays with the backend's message. The tests drive
 * setters and actions and read back what the view would show: PIN filtering, form checks per
 * locale, which error wins, busy gating, languages, terminal change and behaviour without
 * services. cleanup must drop the model before the fixture, whose services it points into.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "ui/login_view_model.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Operation name under which the fake API both fails and counts calls.
const QString kLogin = QStringLiteral("login");
// The backend's rejection text; seeing it in errorText tells the state's outcome apart from the
// model's own check.
const QString kRejected = QStringLiteral("PIN incorrect.");

// Builds a restaurant from just a name and the MAD currency, enough for the subtitle and terminal
// tests.
RestaurantInfo restaurant(const char *name)
{
    return RestaurantInfo::fromJson(QJsonObject{{"name", QString::fromUtf8(name)}, {"currency", "MAD"}});
}

} // namespace

class TestLoginViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    // Borrowed from the fixture, valid only between init and cleanup.
    FakeWaiterApi *m_api = nullptr;
    MemorySecureStore *m_store = nullptr;
    ScriptedController *m_controller = nullptr;
    std::unique_ptr<LoginViewModel> m_model;

    // How many login calls the fake API has recorded; 0 means the model's own check stopped the
    // submit.
    [[nodiscard]] int loginCalls() const { return int(m_api->calls().count(kLogin)); }
    [[nodiscard]] const AppState &state() const { return m_controller->state(); }

private slots:
    // The controller enters the login phase before the model exists, and the failure is set up
    // after setServices, before any test body runs.
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_api = &m_fixture->api;
        m_store = &m_fixture->store;
        m_controller = &m_fixture->controller;
        m_controller->update({.phase = AppPhase::Login});
        m_model = std::make_unique<LoginViewModel>();
        m_model->setServices(&m_fixture->services);
        // Every sign-in in these tests is rejected, so the screen stays and shows why.
        m_api->fail(kLogin, ApiException(kRejected, QStringLiteral("invalid_credentials"), 401));
    }
    // The model goes first because setServices gave it a pointer into the fixture.
    void cleanup()
    {
        m_model.reset();
        m_fixture.reset();
    }

    void startsInPinModeWithEmptyInputs()
    {
        QVERIFY(m_model->pinMode());
        QVERIFY(m_model->pin().isEmpty());
        QVERIFY(m_model->email().isEmpty());
        QVERIFY(m_model->password().isEmpty());
        QVERIFY(!m_model->errorVisible());
        QVERIFY(m_model->signInEnabled());
        // A PIN holds at most 6 digits, matching the truncation rows below.
        QCOMPARE(m_model->pinMaxLength(), 6);
    }

    // Only ASCII 0–9 survive: letters and blanks are dropped, a seventh digit is cut, and
    // Arabic-Indic digits leave nothing.
    void pinKeepsDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("four digits") << "1234"
                                     << "1234";
        QTest::newRow("six digits") << "123456"
                                    << "123456";
        QTest::newRow("seventh digit") << "1234567"
                                       << "123456";
        QTest::newRow("letters") << "12a3b4"
                                 << "1234";
        QTest::newRow("blanks") << " 12 34 "
                                << "1234";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void pinKeepsDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        m_model->setPin(typed);
        QCOMPARE(m_model->pin(), kept);
        // The field's own filter accepts exactly what the view-model keeps unchanged.
        const QRegularExpression whole(QRegularExpression::anchoredPattern(m_model->pinPattern().pattern()));
        // For "12a3b4" the kept "1234" differs from what was typed, so the anchored pattern must
        // reject it; "1234" is kept as typed and must match.
        QCOMPARE(whole.match(typed).hasMatch(), typed == kept);
    }

    // formChanged fires when a refused character is stripped, even though the stored PIN stays
    // "12".
    void refusedCharactersAreAnnounced()
    {
        m_model->setPin("12");
        QSignalSpy spy(m_model.get(), &LoginViewModel::formChanged);
        m_model->setPin("12x");
        // The field must be told to show "12" again although the kept value did not change.
        QCOMPARE(spy.count(), 1);
        m_model->setPin("12");
        // Setting the same value again emits nothing, so the count stays at 1.
        QCOMPARE(spy.count(), 1);
    }

    // The PIN must be 4 to 6 digits; the e-mail is trimmed and must then be non-empty; the
    // password is sent as typed and counts if it holds any character, even blanks; pin mode sends
    // only the pin key.
    void submitChecksTheForm_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("pinMode");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QVariantMap>("sent"); // empty: nothing may be sent

        const QVariantMap none;
        QTest::newRow("pin of three digits") << "fr" << true << "123"
                                             << ""
                                             << "" << none;
        QTest::newRow("empty pin") << "fr" << true << ""
                                   << "a@b.ma"
                                   << "pw" << none;
        QTest::newRow("short pin in arabic") << "ar" << true << "12"
                                             << ""
                                             << "" << none;
        QTest::newRow("pin of four digits") << "fr" << true << "1234"
                                            << ""
                                            << "" << QVariantMap{{"pin", "1234"}};
        QTest::newRow("pin of six digits") << "en" << true << "987654"
                                           << ""
                                           << "" << QVariantMap{{"pin", "987654"}};
        QTest::newRow("pin mode ignores the e-mail form") << "fr" << true << "4321"
                                                          << "a@b.ma"
                                                          << "pw" << QVariantMap{{"pin", "4321"}};
        QTest::newRow("e-mail and password")
            << "fr" << false << ""
            << "samir@atlas.ma"
            << "secret" << QVariantMap{{"email", "samir@atlas.ma"}, {"password", "secret"}};
        QTest::newRow("e-mail trimmed, password unchanged")
            << "es" << false << "12"
            << "  samir@atlas.ma "
            << " pass word " << QVariantMap{{"email", "samir@atlas.ma"}, {"password", " pass word "}};
        QTest::newRow("blank password counts as given")
            << "fr" << false << ""
            << "samir@atlas.ma"
            << "   " << QVariantMap{{"email", "samir@atlas.ma"}, {"password", "   "}};
        QTest::newRow("blank e-mail counts as empty") << "fr" << false << "1234"
                                                      << "   "
                                                      << "secret" << none;
        QTest::newRow("empty password") << "en" << false << ""
                                        << "samir@atlas.ma"
                                        << "" << none;
        QTest::newRow("both empty") << "ar" << false << ""
                                    << ""
                                    << "" << none;
    }
    void submitChecksTheForm()
    {
        QFETCH(QString, locale);
        QFETCH(bool, pinMode);
        QFETCH(QString, pin);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QVariantMap, sent);
        // The locale is set first so that a local error is written in it.
        m_controller->update({.locale = locale});
        m_model->setPinMode(pinMode);
        m_model->setPin(pin);
        m_model->setEmail(email);
        m_model->setPassword(password);

        m_model->submit();

        // Blocked: no call goes out and the locale's invalidLogin text is shown, for instance for
        // a 3-digit PIN.
        if (sent.isEmpty()) {
            QCOMPARE(loginCalls(), 0);
            QVERIFY(m_model->errorVisible());
            QCOMPARE(m_model->errorText(), AppStrings::of(locale).invalidLogin());
        } else {
            // Sent: exactly one call carrying exactly the expected map, so a pin-mode submit
            // carries no email or password key.
            QCOMPARE(loginCalls(), 1);
            QCOMPARE(m_api->lastArguments(kLogin), sent);
            // The outcome is the state's: the backend's message, no local one.
            QTRY_COMPARE(m_model->errorText(), kRejected);
            QVERIFY(!m_model->busy());
        }
        // A failed attempt keeps what was typed and the mode.
        QCOMPARE(m_model->pinMode(), pinMode);
        QCOMPARE(m_model->pin(), pin);
        QCOMPARE(m_model->email(), email);
        QCOMPARE(m_model->password(), password);
    }

    // A local error from a too-short PIN disappears when the mode switches and messagesChanged
    // fires, but an error held in the controller's state survives the switch.
    void switchingModeClearsOnlyTheLocalError()
    {
        m_model->setPin("12");
        m_model->submit();
        // With no locale set, the local check's message is the French one.
        QCOMPARE(m_model->errorText(), QStringLiteral("Identifiants incorrects."));
        QSignalSpy messages(m_model.get(), &LoginViewModel::messagesChanged);
        m_model->setPinMode(false);
        QVERIFY(!m_model->errorVisible());
        QVERIFY(messages.count() >= 1);

        // A state error stays until the next attempt.
        m_controller->update({.error = QString("Connexion au serveur impossible.")});
        m_model->setPinMode(true);
        QCOMPARE(m_model->errorText(), QStringLiteral("Connexion au serveur impossible."));
        QVERIFY(m_model->errorVisible());
    }

    // While a local error is set it is shown instead of the state's connection error; a valid
    // submit clears it.
    void localErrorHidesTheStateError()
    {
        m_controller->update({.error = QString("Connexion au serveur impossible.")});
        m_model->setPin("1");
        m_model->submit();
        QCOMPARE(m_model->errorText(), QStringLiteral("Identifiants incorrects."));
        // The next valid attempt clears the local error; the state's outcome shows again.
        m_model->setPin("1234");
        m_model->submit();
        QTRY_COMPARE(m_model->errorText(), kRejected);
    }

    void inputsSurviveStateChanges()
    {
        m_model->setPin("2468");
        m_model->setPinMode(false);
        m_model->setEmail("nour@atlas.ma");
        m_model->setPassword("pw");
        // Locale, busy and error change and are reset through the controller; none of this may
        // touch the typed values.
        m_controller->update({.locale = QString("ar"), .busy = true, .error = QString("Erreur.")});
        m_controller->update({.locale = QString("fr"), .busy = false, .clearError = true});
        QVERIFY(!m_model->pinMode());
        QCOMPARE(m_model->pin(), QStringLiteral("2468"));
        QCOMPARE(m_model->email(), QStringLiteral("nour@atlas.ma"));
        QCOMPARE(m_model->password(), QStringLiteral("pw"));
    }

    // While the state is busy, submit and changeTerminal do nothing and both buttons are disabled;
    // once busy clears they work again.
    void busyDisablesSignInAndChangeOfTerminal()
    {
        // A stored token lets the test show that the ignored changeTerminal removed nothing.
        m_store->setValue(SessionStore::kTerminalToken, "terminal-token");
        QSignalSpy stateSpy(m_model.get(), &LoginViewModel::appStateChanged);
        m_controller->update({.busy = true});
        // The busy change reaches the view as exactly one appStateChanged.
        QCOMPARE(stateSpy.count(), 1);
        QVERIFY(m_model->busy());
        QVERIFY(!m_model->signInEnabled());
        QVERIFY(!m_model->changeTerminalEnabled());

        m_model->setPin("1234");
        m_model->submit();
        m_model->changeTerminal();
        QCOMPARE(loginCalls(), 0);
        // Pending events run before the checks, so queued work started by the ignored calls would
        // show in the phase or the store.
        QCoreApplication::processEvents();
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(m_store->value(SessionStore::kTerminalToken), std::optional<QString>("terminal-token"));

        m_controller->update({.busy = false});
        QVERIFY(m_model->signInEnabled());
        QVERIFY(m_model->changeTerminalEnabled());
        m_model->submit();
        QCOMPARE(loginCalls(), 1);
    }

    // With a restaurant the subtitle is its name in any locale; without one it is the locale's own
    // title, taken from AppStrings for Arabic.
    void subtitle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("restaurant") << "fr" << true << QStringLiteral("Café Atlas");
        QTest::newRow("restaurant in arabic") << "ar" << true << QStringLiteral("Café Atlas");
        QTest::newRow("no restaurant") << "fr" << false << QStringLiteral("Serveur");
        QTest::newRow("no restaurant in english") << "en" << false << QStringLiteral("Waiter");
        QTest::newRow("no restaurant in arabic") << "ar" << false << AppStrings::of("ar").appTitle();
    }
    void subtitle()
    {
        QFETCH(QString, locale);
        QFETCH(bool, known);
        QFETCH(QString, subtitle);
        // The restaurant joins the same update only when the row has one, so locale and restaurant
        // arrive together.
        AppStateChanges changes{.locale = locale};
        if (known)
            changes.restaurant = restaurant("Café Atlas");
        m_controller->update(changes);
        QCOMPARE(m_model->subtitle(), subtitle);
    }

    // The notice is read from the controller's state: shown when set, hidden after clearNotice,
    // and announced through messagesChanged.
    void noticeFollowsTheState()
    {
        QVERIFY(!m_model->noticeVisible());
        QSignalSpy messages(m_model.get(), &LoginViewModel::messagesChanged);
        m_controller->update({.notice = QString("Session fermée. Reconnectez-vous.")});
        QVERIFY(messages.count() >= 1);
        QVERIFY(m_model->noticeVisible());
        QCOMPARE(m_model->notice(), QStringLiteral("Session fermée. Reconnectez-vous."));
        m_controller->update({.clearNotice = true});
        QVERIFY(!m_model->noticeVisible());
    }

    // The list is fixed at four rows in the order fr, ar, en, es; each label is its code in
    // capitals and only the current locale is selected.
    void languagesMarkTheCurrentOne_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("checkedRow");
        QTest::newRow("fr") << "fr" << 0;
        QTest::newRow("ar") << "ar" << 1;
        QTest::newRow("en") << "en" << 2;
        QTest::newRow("es") << "es" << 3;
    }
    void languagesMarkTheCurrentOne()
    {
        QFETCH(QString, locale);
        QFETCH(int, checkedRow);
        m_controller->update({.locale = locale});
        const QVariantList rows = m_model->languages();
        QCOMPARE(rows.size(), 4);
        const QStringList codes{"fr", "ar", "en", "es"};
        const QStringList names{QStringLiteral("Français"), QStringLiteral("العربية"), QStringLiteral("English"),
                                QStringLiteral("Español")};
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap();
            QCOMPARE(row.value("code").toString(), codes.at(i));
            QCOMPARE(row.value("label").toString(), codes.at(i).toUpper());
            QCOMPARE(row.value("name").toString(), names.at(i));
            QCOMPARE(row.value("selected").toBool(), i == checkedRow);
        }
    }

    // Choosing writes the locale to the secure store, waited for with QTRY, and switches the
    // state's locale; choosing the current one still writes it.
    void choosingALanguagePersistsIt_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("to arabic") << "fr"
                                   << "ar";
        QTest::newRow("back to french") << "ar"
                                        << "fr";
        QTest::newRow("the current one") << "es"
                                         << "es";
    }
    void choosingALanguagePersistsIt()
    {
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        m_controller->update({.locale = current});
        // The store starts with no locale, so the value found later can only come from
        // chooseLanguage.
        QVERIFY(!m_store->value(SessionStore::kLocale));
        m_model->chooseLanguage(chosen);
        QTRY_COMPARE(m_store->value(SessionStore::kLocale), std::optional<QString>(chosen));
        QCOMPARE(state().locale, chosen);
        QCOMPARE(m_model->locale(), chosen);
    }

    // Changing terminal removes the stored token and client name, clears the restaurant and moves
    // the controller to the pairing phase.
    void changeTerminalForgetsThePairing()
    {
        m_store->setValue(SessionStore::kTerminalToken, "terminal-token");
        m_store->setValue(SessionStore::kClientName, "Café Atlas");
        m_controller->update({.restaurant = restaurant("Café Atlas")});
        QVERIFY(m_model->changeTerminalEnabled());
        m_model->changeTerminal();
        QTRY_COMPARE(state().phase, AppPhase::Pairing);
        QVERIFY(!m_store->value(SessionStore::kTerminalToken));
        QVERIFY(!m_store->value(SessionStore::kClientName));
        QVERIFY(!state().restaurant);
    }

    // A model never given services ignores every action: the fixture's API records nothing and the
    // model reports its defaults, the French locale and subtitle.
    void withoutServicesNothingHappens()
    {
        LoginViewModel model;
        model.setPin("1234");
        model.submit();
        model.chooseLanguage("ar");
        model.changeTerminal();
        QVERIFY(m_api->calls().isEmpty());
        QVERIFY(!model.busy());
        QCOMPARE(model.subtitle(), QStringLiteral("Serveur"));
        QCOMPARE(model.locale(), QStringLiteral("fr"));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestLoginViewModel)
#include "test_login_view_model.moc"
