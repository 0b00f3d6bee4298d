// The sign-in and pairing pages in the app shell, driven through their objectNames, the mouse and the keys.
#include "guarded_test_main.h"
#include "page_driver.h"
#include "shell_under_test.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

// The call name the fake backend scripts and counts for every sign-in attempt.
const QString kLogin = QStringLiteral("login");

using pagedriver::findItem;
using pagedriver::typeText;

} // namespace

// Unlike the other page tests, init here does not call failOnQmlWarnings, so QML warnings do not
// fail these tests.
class TestLoginPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellUnderTest> m_app;
    // Non-owning pointers into m_app's fixture and window. They are valid only between init and
    // cleanup.
    FakeWaiterApi *m_api = nullptr;
    MemorySecureStore *m_store = nullptr;
    ScriptedController *m_controller = nullptr;
    QQuickWindow *m_window = nullptr;

    // Searches from the window's content item down. The language sheet and the terminal dialog are
    // looked up with findChild on the window instead.
    QQuickItem *find(const char *name) const { return findItem(m_window->contentItem(), QString::fromLatin1(name)); }
    QString shownPage() const
    {
        // Returns the objectName of the item the pageLoader holds. It is empty while nothing is
        // loaded, so QTRY_COMPARE keeps waiting.
        const auto *page = find("pageLoader")->property("item").value<QObject *>();
        return page ? page->objectName() : QString();
    }
    QQuickItem *input(const char *field) const
    {
        // Field columns expose their text input through "input". A column that cannot be found
        // gives nullptr rather than a crash.
        QQuickItem *column = find(field);
        return column ? column->property("input").value<QQuickItem *>() : nullptr;
    }
    static void click(QQuickWindow *window, QQuickItem *item) { pagedriver::click(window, item); }
    void showLogin(const QString &locale = QStringLiteral("fr"))
    {
        // Login phase in the chosen language; returns once the loader shows loginPage.
        m_controller->update({.phase = AppPhase::Login, .locale = locale});
        QTRY_COMPARE(shownPage(), QStringLiteral("loginPage"));
    }
    bool isRightToLeft(const char *label) const
    {
        // True only when the label's effective horizontal alignment is exactly AlignRight.
        return find(label)->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight;
    }

private slots:
    void init()
    {
        m_app = std::make_unique<ShellUnderTest>();
        m_api = &m_app->fixture.api;
        m_store = &m_app->fixture.store;
        m_controller = &m_app->fixture.controller;
        // Every sign-in is answered with a 401 "PIN incorrect." failure, so the PIN test can check
        // that the server's message is shown and the PIN is kept.
        m_api->fail(kLogin, ApiException(QStringLiteral("PIN incorrect."), QStringLiteral("invalid_credentials"), 401));
        m_window = m_app->load();
        QVERIFY(m_window);
    }
    void cleanup() { m_app.reset(); }

    void typedPinSignsIn()
    {
        showLogin();
        QQuickItem *pin = input("pinField");
        QVERIFY(pin);
        QTRY_VERIFY(pin->hasActiveFocus());
        // "12x34567": the x is refused and typing stops at six digits, leaving "123456".
        typeText(m_window, "12x34567");
        // Letters and a seventh digit cannot be typed.
        QCOMPARE(pin->property("text").toString(), QStringLiteral("123456"));
        // The PIN is masked as six U+2022 bullets, one for each digit typed.
        QCOMPARE(pin->property("displayText").toString(), QString(6, QChar(0x2022)));
        // Typing alone never calls the backend.
        QVERIFY(m_api->calls().isEmpty());

        click(m_window, find("signInButton"));
        // Checked without waiting, so the login call is recorded as soon as the button is clicked.
        QCOMPARE(m_api->calls().count(kLogin), 1);
        QCOMPARE(m_api->lastArguments(kLogin), (QVariantMap{{"pin", "123456"}}));
        QTRY_COMPARE(find("loginError")->property("text").toString(), QStringLiteral("PIN incorrect."));
        QVERIFY(find("loginError")->isVisible());
        // The typed PIN stays after the failed attempt.
        QCOMPARE(pin->property("text").toString(), QStringLiteral("123456"));
    }

    void shortPinShowsTheLocalErrorAndSendsNothing()
    {
        showLogin();
        QTRY_VERIFY(input("pinField")->hasActiveFocus());
        typeText(m_window, "123");
        // Three digits is below the six the field takes. Return gives the local error and sends
        // nothing.
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(find("loginError")->property("text").toString(), QStringLiteral("Identifiants incorrects."));
        QVERIFY(find("loginError")->isVisible());
        QVERIFY(m_api->calls().isEmpty());

        // Switching to the e-mail form hides the error left from the PIN form.
        click(m_window, find("emailModeButton"));
        QVERIFY(!find("loginError")->isVisible());
    }

    void emailFormSignsIn()
    {
        showLogin();
        click(m_window, find("emailModeButton"));
        QVERIFY(!find("pinField")->isVisible());
        QVERIFY(find("emailField")->isVisible());
        QVERIFY(find("emailModeButton")->property("checked").toBool());
        QVERIFY(!find("pinModeButton")->property("checked").toBool());

        click(m_window, input("emailField"));
        QTRY_VERIFY(input("emailField")->hasActiveFocus());
        // The leading space is kept in the field, but the login arguments below carry the address
        // without it.
        typeText(m_window, " nour@atlas.ma");
        QTest::keyClick(m_window, Qt::Key_Return);
        // Return in the e-mail field moves focus to the password field instead of signing in.
        QTRY_VERIFY(input("passwordField")->hasActiveFocus());
        typeText(m_window, "s3cret");
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(m_api->lastArguments(kLogin), (QVariantMap{{"email", "nour@atlas.ma"}, {"password", "s3cret"}}));

        // Back to the PIN form and again to the e-mail form: what was typed is still there.
        click(m_window, find("pinModeButton"));
        QVERIFY(find("pinField")->isVisible());
        click(m_window, find("emailModeButton"));
        // Switching forms keeps the field's own text, leading space included.
        QCOMPARE(input("emailField")->property("text").toString(), QStringLiteral(" nour@atlas.ma"));
    }

    void languageSheetSwitchesDirection()
    {
        showLogin();
        QVERIFY(!isRightToLeft("loginTitle"));
        // In French the language button sits on the right half of the window.
        const qreal buttonX = find("languageButton")->mapToScene(QPointF()).x();
        QVERIFY(buttonX > m_window->width() / 2);

        click(m_window, find("languageButton"));
        // The row is looked up before the sheet reports it is opened.
        QQuickItem *sheetRow = find("languageRow_ar");
        QVERIFY(sheetRow);
        QObject *sheet = m_window->findChild<QObject *>("languageSheet");
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The check mark sits on the current language only.
        QVERIFY(find("languageCheck_fr")->isVisible());
        QVERIFY(!find("languageCheck_ar")->isVisible());

        click(m_window, sheetRow);
        QTRY_COMPARE(m_controller->state().locale, QStringLiteral("ar"));
        // The choice is also saved in the store under SessionStore::kLocale.
        QCOMPARE(m_store->value(SessionStore::kLocale), std::optional<QString>("ar"));
        QTRY_VERIFY(isRightToLeft("loginTitle"));
        QCOMPARE(find("loginTitle")->property("text").toString(), AppStrings::of("ar").loginTitle());
        // The header row is mirrored: the language button moves to the left.
        QTRY_VERIFY(find("languageButton")->mapToScene(QPointF()).x() < m_window->width() / 2);
        QTRY_VERIFY(!sheet->property("visible").toBool());

        click(m_window, find("languageButton"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(find("languageCheck_ar")->isVisible());
        QVERIFY(!find("languageCheck_fr")->isVisible());
        click(m_window, find("languageRow_fr"));
        // Choosing French again brings the left-to-right layout back and sets the locale back to
        // "fr".
        QTRY_VERIFY(!isRightToLeft("loginTitle"));
        QCOMPARE(m_controller->state().locale, QStringLiteral("fr"));
    }

    void busyStateDisablesTheButtons()
    {
        showLogin();
        QQuickItem *signIn = find("signInButton");
        QQuickItem *indicator = findItem(signIn, QStringLiteral("buttonBusy"));
        QVERIFY(indicator);
        QVERIFY(!indicator->isVisible());
        // Busy disables both buttons and shows the indicator inside the sign-in button; clearing
        // busy reverses all three.
        m_controller->update({.busy = true});
        QTRY_VERIFY(!signIn->isEnabled());
        QVERIFY(indicator->isVisible());
        QVERIFY(!find("changeTerminalButton")->isEnabled());
        m_controller->update({.busy = false});
        QTRY_VERIFY(signIn->isEnabled());
        QVERIFY(!indicator->isVisible());
        QVERIFY(find("changeTerminalButton")->isEnabled());
    }

    void changeOfTerminalAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("page");
        // Confirming leads to the pairing page and cancelling keeps the login page.
        QTest::newRow("confirmed") << "changeTerminalConfirm"
                                   << "pairingPage";
        QTest::newRow("cancelled") << "changeTerminalCancel"
                                   << "loginPage";
    }
    void changeOfTerminalAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QString, page);
        // A terminal token is stored first, so the test can see whether the answer removes it.
        m_store->setValue(SessionStore::kTerminalToken, "terminal-token");
        m_api->answer("pairStart", QJsonObject{{"uuid", "p-1"}, {"code", "QW12ER"}});
        showLogin();
        click(m_window, find("changeTerminalButton"));
        QObject *dialog = m_window->findChild<QObject *>("changeTerminalDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        // Opening the dialog alone leaves the token in place.
        QVERIFY(m_store->value(SessionStore::kTerminalToken));

        click(m_window, find(answer.toLatin1().constData()));
        QTRY_COMPARE(shownPage(), page);
        // The token survives only the cancel; confirming removes it.
        QCOMPARE(m_store->value(SessionStore::kTerminalToken).has_value(), page == "loginPage");
        // The pairing screen starts a new pairing as soon as it opens.
        if (page == "pairingPage")
            QTRY_COMPARE(find("pairingCode")->property("text").toString(), QStringLiteral("QW12ER"));
    }

    void pairingPageShowsTheCodeAndPairs()
    {
        // The first status poll is answered "pending", so the code must stay shown.
        m_api->answer("pairStart", QJsonObject{{"uuid", "p-7"}, {"code", "7Q4K2M"}});
        m_api->answer("pairStatus", QJsonObject{{"status", "pending"}});
        m_controller->update({.phase = AppPhase::Pairing});
        QTRY_COMPARE(shownPage(), QStringLiteral("pairingPage"));
        QTRY_VERIFY(find("pairingCodeBox")->isVisible());
        QCOMPARE(find("pairingCode")->property("text").toString(), QStringLiteral("7Q4K2M"));
        QVERIFY(!find("pairingLoading")->isVisible());
        QVERIFY(!find("pairingError")->isVisible());
        QCOMPARE(find("pairingTitle")->property("text").toString(), QStringLiteral("Associer ce téléphone"));

        // The polling timer is hand-driven: each elapse makes one pairStatus call.
        QVERIFY(m_app->fixture.timer);
        m_app->fixture.timer->elapse();
        QCOMPARE(m_api->calls().count("pairStatus"), 1);
        // The second poll is answered "paired" and the claim returns the terminal token. The page
        // then stores the token and goes back to the login page.
        m_api->answer("pairStatus", QJsonObject{{"status", "paired"}});
        m_api->answer("pairClaim", QJsonObject{{"token", "terminal-token"}});
        m_app->fixture.timer->elapse();
        QTRY_COMPARE(shownPage(), QStringLiteral("loginPage"));
        QCOMPARE(m_store->value(SessionStore::kTerminalToken), std::optional<QString>("terminal-token"));
    }

    void pairingFailureOffersRetry()
    {
        m_api->answer("pairStart", QJsonObject{{"uuid", "p-7"}, {"code", "7Q4K2M"}});
        // The status poll fails with a 410 and no error code. The message must appear while the
        // code box stays visible.
        m_api->fail("pairStatus", ApiException(QStringLiteral("Code expiré."), std::nullopt, 410));
        m_controller->update({.phase = AppPhase::Pairing});
        QTRY_VERIFY(find("pairingCodeBox") && find("pairingCodeBox")->isVisible());
        m_app->fixture.timer->elapse();
        QTRY_VERIFY(find("pairingError")->isVisible());
        QCOMPARE(find("pairingError")->property("text").toString(), QStringLiteral("Code expiré."));
        QVERIFY(find("pairingCodeBox")->isVisible());

        // The new answer is scripted before Retry, so the second pairStart returns a different
        // code that replaces the old one.
        m_api->answer("pairStart", QJsonObject{{"uuid", "p-8"}, {"code", "NEW999"}});
        click(m_window, find("pairingRetry"));
        QTRY_COMPARE(find("pairingCode")->property("text").toString(), QStringLiteral("NEW999"));
        QVERIFY(!find("pairingError")->isVisible());
        QCOMPARE(m_api->calls().count("pairStart"), 2);
    }

    void leavingThePairingPageStopsPolling()
    {
        m_api->answer("pairStart", QJsonObject{{"uuid", "p-7"}, {"code", "7Q4K2M"}});
        m_controller->update({.phase = AppPhase::Pairing});
        // Polling has started once the fixture holds an active timer.
        QTRY_VERIFY(m_app->fixture.timer && m_app->fixture.timer->isActive());
        m_controller->update({.phase = AppPhase::Login});
        QTRY_COMPARE(shownPage(), QStringLiteral("loginPage"));
        // Leaving the page must destroy the timer, which is seen as the fixture's timer becoming
        // null.
        QTRY_VERIFY(!m_app->fixture.timer);
    }

    void arabicPairingPageIsMirrored()
    {
        m_api->answer("pairStart", QJsonObject{{"uuid", "p-7"}, {"code", "7Q4K2M"}});
        m_controller->update({.phase = AppPhase::Pairing, .locale = QString("ar")});
        QTRY_COMPARE(shownPage(), QStringLiteral("pairingPage"));
        QCOMPARE(find("pairingTitle")->property("text").toString(), AppStrings::of("ar").pairingTitle());
        QCOMPARE(find("pairingRetry")->property("text").toString(), AppStrings::of("ar").pairingRetry());
        // The waiting text follows its indicator from right to left.
        QQuickItem *waiting = find("pairingWaiting");
        QTRY_VERIFY(waiting->isVisible());
        const qreal indicatorX = find("pairingWaitingIndicator")->mapToScene(QPointF()).x();
        // In Arabic the waiting text lies left of its indicator, its mirrored place.
        QVERIFY(waiting->mapToScene(QPointF()).x() < indicatorX);
    }
};

// Q_OBJECT in this .cpp needs the .moc include after the entry point.
TAVELO_TEST_MAIN(TestLoginPages)
#include "test_login_pages.moc"
