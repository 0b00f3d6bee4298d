// The update banner over the shell's pages and the updates screen, loaded offscreen with
// scripted update services: the banner stands in the top-left corner in both directions and
// above dialogs, taps reach its buttons and its details, and the updates screen opens with
// updates.openScreen() and closes with its back button.
#include "coroutine_helpers.h"
#include "guarded_test_main.h"
#include "run_sync.h"
#include "shell_under_test.h"
#include "ui/update_services.h"
#include "update_fakes.h"

#include <QQuickItem>
#include <QTest>

#include <memory>

// Far above what a loaded machine takes to load and draw the shell.
constexpr int kPatience = 20000;

class TestUpdatePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<UpdateFixture> f;
    std::unique_ptr<ShellUnderTest> m_app;
    ScriptedController *m_controller = nullptr;
    QQuickWindow *m_window = nullptr;
    UpdateServices *m_updates = nullptr;

    // Items by object name: QObject children first, then the visual tree (a Repeater's
    // delegates are not QObject children of the page).
    QQuickItem *find(const char *name) const
    {
        if (auto *item = m_window->findChild<QQuickItem *>(name))
            return item;
        return findInTree(m_window->contentItem(), QLatin1String(name));
    }
    static QQuickItem *findInTree(QQuickItem *item, QLatin1String name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findInTree(child, name))
                return found;
        }
        return nullptr;
    }
    QObject *findObject(const char *name) const { return m_window->findChild<QObject *>(name); }

    // False when the shell could not be loaded.
    bool load(const QString &locale)
    {
        m_controller->update({.phase = AppPhase::Login, .locale = locale});
        m_window = m_app->load(
            [this](QQmlApplicationEngine &engine) { m_updates = UpdateServices::install(engine, f->environment); });
        return m_window != nullptr;
    }
    QPointF scenePosition(QQuickItem *item) const { return item->mapToScene(QPointF(0, 0)); }
    QRectF sceneRect(QQuickItem *item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    void tap(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

private slots:
    void init()
    {
        m_app = std::make_unique<ShellUnderTest>();
        m_controller = &m_app->fixture.controller;
        f = std::make_unique<UpdateFixture>();
        f->script.latest = UpdateFixture::release();
    }
    void cleanup()
    {
        m_window = nullptr;
        m_app.reset(); // its engine before the update services it uses
        f.reset();
    }

    void bannerStandsTopLeftInBothDirections_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("fr") << "fr" << QStringLiteral("Version 0.3.87+94 — Installer maintenant");
        QTest::newRow("ar") << "ar" << QStringLiteral("الإصدار \u20660.3.87+94\u2069 — تثبيت الآن");
    }
    void bannerStandsTopLeftInBothDirections()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QVERIFY(load(locale));
        QTRY_VERIFY_WITH_TIMEOUT(find("updateBannerPanel") && find("updateBannerPanel")->isVisible(), kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(find("updateBannerText")->property("text").toString(), text, kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(scenePosition(find("updateBannerPanel")), QPointF(8, 8), kPatience);
        QVERIFY(find("updateBannerPanel")->width() <= 360);
        QVERIFY(find("updateBannerInstall")->isVisible());
        QVERIFY(!find("updateBannerRetry")->isVisible());
        QCOMPARE(find("updateBannerPanel")->property("color").value<QColor>(), QColor(0x1E, 0x3A, 0x5F));
    }

    // The banner floats above dialogs, and its button still works while one is open.
    void bannerAboveADialog()
    {
        QVERIFY(load(QStringLiteral("fr")));
        QTRY_VERIFY_WITH_TIMEOUT(find("updateBannerInstall") && find("updateBannerInstall")->isVisible(), kPatience);
        tap(find("updateBannerText")); // opens the details
        QTRY_VERIFY_WITH_TIMEOUT(findObject("updateDetails")->property("opened").toBool(), kPatience);
        QCOMPARE(find("updateDetailsText")->property("text").toString(),
                 QStringLiteral("Version 0.3.87+94 — Installer maintenant"));
        QVERIFY(find("updateDetailsAction")->isVisible());
        QVERIFY(findObject("updateBanner")->property("z").toReal()
                > findObject("updateDetails")->property("z").toReal());

        tap(find("updateBannerInstall"));
        QTRY_COMPARE_WITH_TIMEOUT(f->runner.starts.size(), 1, kPatience);
        QCOMPARE(f->runner.endedWith, QList<int>{0});
    }

    void busyDisablesTheBannerButton()
    {
        QVERIFY(load(QStringLiteral("fr")));
        QTRY_VERIFY_WITH_TIMEOUT(find("updateBannerInstall") && find("updateBannerInstall")->isVisible(), kPatience);
        m_controller->update({.busy = true});
        QTRY_VERIFY_WITH_TIMEOUT(!find("updateBannerInstall")->isEnabled(), kPatience);
        m_controller->update({.busy = false});
        QTRY_VERIFY_WITH_TIMEOUT(find("updateBannerInstall")->isEnabled(), kPatience);
    }

    void updatesScreenOpensAndCloses()
    {
        f->script.history = {UpdateFixture::release(), UpdateFixture::release(QStringLiteral("0.3.86"), 93)};
        QVERIFY(load(QStringLiteral("fr")));
        QVERIFY(!find("updatesPage"));
        QMetaObject::invokeMethod(m_updates, "openScreen");
        QTRY_VERIFY_WITH_TIMEOUT(find("updatesPage") && find("updatesPage")->isVisible(), kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(find("updatesInstalledValue")->property("text").toString(), QStringLiteral("0.3.86"),
                                  kPatience);
        QCOMPARE(find("updatesLatestValue")->property("text").toString(), QStringLiteral("0.3.87+94"));
        QTRY_VERIFY_WITH_TIMEOUT(find("updatesPendingCard")->isVisible(),
                                 kPatience); // the gate downloaded it meanwhile
        QVERIFY(find("updatesRelease1"));
        QVERIFY(find("updatesReleaseInstalled1")->isVisible());
        QVERIFY(!find("updatesReleaseInstall1")->isVisible());
        // The banner stays above the screen.
        QVERIFY(find("updateBannerPanel")->isVisible());

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find("updatesPage"), kPatience);
        QVERIFY(!m_updates->screenOpen());
    }

    // The back button of the updates screen can be reached also while the banner is shown:
    // pages start below the banner, which would otherwise cover the top-left corner.
    void backButtonCloses_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("banner");
        QTest::newRow("fr, no banner") << "fr" << false;
        QTest::newRow("fr, banner") << "fr" << true;
        QTest::newRow("ar, banner") << "ar" << true;
    }
    void backButtonCloses()
    {
        QFETCH(QString, locale);
        QFETCH(bool, banner);
        if (!banner) {
            f->script.latest = UpdateFixture::release(QStringLiteral("0.3.86"), 93); // nothing newer
            f->script.history = {*f->script.latest};
        }
        QVERIFY(load(locale));
        m_updates->openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(find("updatesPage") && find("updatesPage")->isVisible(), kPatience);
        if (banner) {
            QTRY_VERIFY_WITH_TIMEOUT(find("updateBannerPanel") && find("updateBannerPanel")->isVisible(), kPatience);
            QTRY_VERIFY_WITH_TIMEOUT(!sceneRect(find("titleBarBack")).intersects(sceneRect(find("updateBannerPanel"))),
                                     kPatience);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(find("updatesUpToDate") && find("updatesUpToDate")->isVisible(), kPatience);
            QVERIFY(!find("updateBannerPanel") || !find("updateBannerPanel")->isVisible());
        }
        tap(find("titleBarBack"));
        QTRY_VERIFY_WITH_TIMEOUT(!find("updatesPage"), kPatience);
        QVERIFY(!m_updates->screenOpen());
        QVERIFY(!findObject("updateDetails")->property("opened").toBool());
    }

    void deleteAsksForConfirmation()
    {
        f->script.latest.reset();
        // Newer than the installed version, so the gate offers it instead of deleting it.
        f->script.artifacts = {f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.88"), 95))};
        QVERIFY(load(QStringLiteral("fr")));
        m_updates->openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(find("updatesArtifactDelete0") && find("updatesArtifactDelete0")->isVisible(),
                                 kPatience);
        tap(find("updatesArtifactDelete0"));
        QTRY_VERIFY_WITH_TIMEOUT(findObject("updatesDeleteDialog")->property("opened").toBool(), kPatience);
        tap(find("updatesDeleteConfirm"));
        QTRY_COMPARE_WITH_TIMEOUT(f->script.deleted.size(), 1, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(find("updatesNoArtifact")->isVisible(), kPatience);
    }
};

TAVELO_TEST_MAIN(TestUpdatePages)
#include "test_update_pages.moc"
