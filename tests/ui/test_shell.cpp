/*
 * Loads the application shell through ShellUnderTest and drives its scripted controller to check
 * what the shell shows: which page its page loader holds for each phase, that a locale change
 * retranslates and mirrors text live, that error and notice messages reach the login page, and
 * that the update gate gets its inputs and keeps its place across page changes. init builds a
 * fresh shell and window for every test. Tests push state with update() and wait with QTRY for the
 * shell to follow.
 */
#include "guarded_test_main.h"
#include "shell_under_test.h"
#include "state/app_controller.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

class TestShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellUnderTest> m_app;
    ScriptedController *m_controller = nullptr;
    QQuickWindow *m_window = nullptr;

    // Searches the window's QObject children by objectName, so items reached only through the
    // visual tree are not found.
    QQuickItem *find(const char *name) const { return m_window->findChild<QQuickItem *>(name); }
    // Gives the objectName of the page the loader holds, or an empty string while it holds none.
    QString shownPage() const
    {
        const auto *page = find("pageLoader")->property("item").value<QObject *>();
        return page ? page->objectName() : QString();
    }

private slots:
    void init()
    {
        m_app = std::make_unique<ShellUnderTest>();
        m_controller = &m_app->fixture.controller;
        // A shell that fails to load gives a null window and fails the test here.
        m_window = m_app->load();
        QVERIFY(m_window);
    }
    void cleanup()
    {
        // The pointer is cleared before the shell goes, so nothing reads it afterwards.
        m_window = nullptr;
        m_app.reset();
    }

    void windowTitleAndSize()
    {
        QCOMPARE(m_window->title(), QStringLiteral("Tavelo"));
        QCOMPARE(m_window->width(), 1400);
        QCOMPARE(m_window->height(), 900);
    }

    void pageFollowsPhase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("page");
        QTest::newRow("loading") << int(AppPhase::Loading) << "loadingPage";
        QTest::newRow("pairing") << int(AppPhase::Pairing) << "pairingPage";
        QTest::newRow("login") << int(AppPhase::Login) << "loginPage";
        QTest::newRow("ready") << int(AppPhase::Ready) << "homePage";
    }
    void pageFollowsPhase()
    {
        QFETCH(int, phase);
        QFETCH(QString, page);
        // Start elsewhere so that every row really replaces the page.
        m_controller->update({.phase = AppPhase(phase) == AppPhase::Ready ? AppPhase::Login : AppPhase::Ready});
        m_controller->update({.phase = AppPhase(phase)});
        QTRY_COMPARE(shownPage(), page);
        if (AppPhase(phase) == AppPhase::Loading)
            QVERIFY(find("loadingIndicator")->property("running").toBool());
    }

    void languageSwitchesDirectionLive()
    {
        m_controller->update({.phase = AppPhase::Login,
                              .restaurant = RestaurantInfo::fromJson(QJsonObject{{"name", "Café Atlas"}}),
                              .locale = QString("ar")});
        QTRY_VERIFY(find("loginPage"));
        auto *title = find("loginTitle");
        QVERIFY(title);
        QTRY_COMPARE(title->property("text").toString(), AppStrings::of("ar").loginTitle());
        // Arabic lays text out right to left, so the title's effective alignment is right; French
        // brings it back to left.
        QTRY_COMPARE(title->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));

        m_controller->update({.locale = QString("fr")});
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Connexion serveur"));
        QTRY_COMPARE(title->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft));
    }

    void messagesAreShown()
    {
        m_controller->update({.phase = AppPhase::Login,
                              .error = QString("Connexion au serveur impossible."),
                              .notice = QString("Session fermée. Reconnectez-vous.")});
        QTRY_VERIFY(find("loginError"));
        QCOMPARE(find("loginError")->property("text").toString(), QStringLiteral("Connexion au serveur impossible."));
        QVERIFY(find("loginError")->isVisible());
        QCOMPARE(find("loginNotice")->property("text").toString(), QStringLiteral("Session fermée. Reconnectez-vous."));
        // clearError hides the error; the notice is not checked after it.
        m_controller->update({.clearError = true});
        QTRY_VERIFY(!find("loginError")->isVisible());
    }

    void updateGateReceivesItsInputs()
    {
        auto *gate = find("updateGate");
        QVERIFY(gate);
        QCOMPARE(gate->property("baseUrl").toString(), QStringLiteral("https://backend.test"));
        // One update sets locale, busy state and update settings together; the gate must reflect
        // all three.
        m_controller->update(
            {.locale = QString("es"), .busy = true, .updates = QJsonObject{{"auto_update_enabled", false}}});
        QTRY_VERIFY(gate->property("busy").toBool());
        QCOMPARE(gate->property("labelsLocale").toString(), QStringLiteral("es"));
        QCOMPARE(gate->property("settings").toMap().value("auto_update_enabled"), QVariant(false));
        // The gate keeps its place while pages change.
        m_controller->update({.phase = AppPhase::Ready});
        QTRY_COMPARE(shownPage(), QStringLiteral("homePage"));
        // The same pointer after the page change shows the gate was not rebuilt.
        QCOMPARE(find("updateGate"), gate);
    }
};

TAVELO_TEST_MAIN(TestShell)
#include "test_shell.moc"
