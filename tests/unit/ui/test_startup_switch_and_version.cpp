/*
 * Tests the startup switch view-model against a scripted startup service placed in the fixture's
 * services, and then the version label view-model. The scripted service can hold its answers until
 * released, so a test can look at the switch before the first read or while a write is pending; it
 * records each write request and counts its answers. Each test opens a fresh switch through
 * open(), and cleanup releases any held answer before the switch and fixture go.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "settings_test_doubles.h"

#include "core/app_config.h"
#include "ui/startup_switch_view_model.h"
#include "ui/version_label_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestStartupSwitchAndVersion : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // Shared, since the fixture's services keep it too once setStartup is called.
    std::shared_ptr<ScriptedStartup> m_startup;
    std::unique_ptr<StartupSwitchViewModel> m_switch;

    StartupSwitchViewModel &open()
    {
        m_switch = std::make_unique<StartupSwitchViewModel>();
        // Services are set before open(), so the first read goes to the scripted startup installed
        // in init.
        m_switch->setServices(&m_f->services);
        m_switch->open();
        return *m_switch;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        m_startup = std::make_shared<ScriptedStartup>();
        m_f->services.setStartup(m_startup);
    }
    void cleanup()
    {
        // A test may end with the startup held; releasing first lets its answers go out before the
        // switch and fixture are destroyed.
        m_startup->release();
        m_switch.reset();
        m_f.reset();
    }

    void disabledAndOffUntilTheFirstAnswer_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("entry present") << true;
        QTest::newRow("no entry") << false;
    }
    void disabledAndOffUntilTheFirstAnswer()
    {
        QFETCH(bool, enabled);
        m_startup->enabled = enabled;
        // Holding the answer keeps the switch in its state before the first read.
        m_startup->hold();
        StartupSwitchViewModel &toggle = open();
        QVERIFY(!toggle.ready());
        QVERIFY(!toggle.switchEnabled());
        QVERIFY(!toggle.checked());
        // A toggle before the first answer records no request at all.
        toggle.toggle(true); // not ready: ignored
        QVERIFY(m_startup->requests.isEmpty());
        m_startup->release();
        QTRY_VERIFY(toggle.ready());
        // Once the read answers, checked shows the entry as found and the switch becomes usable.
        QCOMPARE(toggle.checked(), enabled);
        QVERIFY(toggle.switchEnabled());
    }

    // The row's texts are those of the state's language, and a change of language is announced.
    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("fr") << "fr" << QStringLiteral("Démarrer avec Windows")
                            << QStringLiteral("Ouvre l’application à l’ouverture de session.");
        QTest::newRow("ar") << "ar" << QStringLiteral("التشغيل مع Windows")
                            << QStringLiteral("يفتح التطبيق عند بدء الجلسة.");
        QTest::newRow("en") << "en"
                            << "Start with Windows"
                            << "Opens the application when the session starts.";
        QTest::newRow("es") << "es"
                            << "Iniciar con Windows" << QStringLiteral("Abre la aplicación al iniciar la sesión.");
    }
    void textsFollowTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        StartupSwitchViewModel &toggle = open();
        // The spy starts after open(), so it sees only the announcement of the locale change.
        QSignalSpy announced(&toggle, &ScreenViewModel::appStateChanged);
        m_f->controller.update({.locale = locale});
        QVERIFY(!announced.isEmpty());
        QCOMPARE(toggle.title(), title);
        QCOMPARE(toggle.subtitle(), subtitle);
    }

    void turningShowsWhatTheEntryBecame_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("shown");
        // The switch ends on only when on was asked and the write succeeded; a failed turn-off
        // also ends off in these rows.
        QTest::newRow("on, written") << true << true << true;
        QTest::newRow("on, refused by a policy") << true << false << false;
        QTest::newRow("off, removed") << false << true << false;
        QTest::newRow("off, failed") << false << false << false;
    }
    void turningShowsWhatTheEntryBecame()
    {
        QFETCH(bool, requested);
        QFETCH(bool, succeeds);
        QFETCH(bool, shown);
        // The entry starts opposite to the request, so every row is a real change.
        m_startup->enabled = !requested;
        m_startup->writesSucceed = succeeds;
        StartupSwitchViewModel &toggle = open();
        QTRY_VERIFY(toggle.ready());
        // Held after the first read, so only the write's answer waits.
        m_startup->hold();
        toggle.toggle(requested);
        // checked follows the request at once while the switch is disabled, then settles on the
        // answer.
        QCOMPARE(toggle.checked(), requested); // at once, while the entry is written
        QVERIFY(!toggle.switchEnabled());
        m_startup->release();
        QTRY_VERIFY(toggle.switchEnabled());
        QCOMPARE(toggle.checked(), shown);
        // Exactly one request, carrying the requested value.
        QCOMPARE(m_startup->requests, QList<bool>{requested});
    }

    void answerAfterTheSwitchWentIsDropped()
    {
        m_startup->enabled = true;
        m_startup->hold();
        StartupSwitchViewModel &toggle = open();
        // Closed before the answer: the answer still comes, as answered reaches 1, but the closed
        // switch does not take it.
        toggle.close();
        m_startup->release();
        QTRY_COMPARE(m_startup->answered, 1);
        // processEvents delivers any answer queued for the switch before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!toggle.ready());
        QVERIFY(!toggle.checked());
    }

    void versionLabel_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("versionText");
        QTest::addColumn<QString>("label");
        // The label is the localized waiter word plus the version up to '+'; with no version part,
        // as for "" or "+93", the word stands alone with no trailing space.
        QTest::newRow("version and build") << "fr"
                                           << "0.3.86+93"
                                           << "Serveur 0.3.86";
        QTest::newRow("no build number") << "fr"
                                         << "0.3.86"
                                         << "Serveur 0.3.86";
        QTest::newRow("no version") << "fr"
                                    << ""
                                    << "Serveur";
        QTest::newRow("build number alone") << "fr"
                                            << "+93"
                                            << "Serveur";
        QTest::newRow("english") << "en"
                                 << "1.2.0+7"
                                 << "Waiter 1.2.0";
        QTest::newRow("arabic") << "ar"
                                << "0.3.86+93"
                                << "النادل 0.3.86";
    }
    void versionLabel()
    {
        QFETCH(QString, locale);
        QFETCH(QString, versionText);
        QFETCH(QString, label);
        m_f->controller.update({.locale = locale});
        VersionLabelViewModel version;
        version.setServices(&m_f->services);
        // An explicit version text replaces the one read from the build.
        version.setVersionText(versionText);
        QCOMPARE(version.text(), label);
    }

    void versionLabelReadsTheBuildsVersion()
    {
        VersionLabelViewModel version;
        version.setServices(&m_f->services);
        QCOMPARE(version.versionText(), AppConfig::versionText());
        // Relies on the fixture starting in French; section(u'+', 0, 0) keeps what precedes the
        // first '+', or the whole text when there is none.
        QCOMPARE(version.text(), "Serveur " + AppConfig::versionText().section(u'+', 0, 0));
    }
};

TAVELO_TEST_MAIN(TestStartupSwitchAndVersion)
#include "test_startup_switch_and_version.moc"
