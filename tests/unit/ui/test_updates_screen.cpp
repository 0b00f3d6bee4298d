// The updates screen's view-model over scripted update services: what the load shows, the
// status block, the cards, and every action (download and install, install a file, delete
// after confirmation) with their failures.
#include "guarded_test_main.h"
#include "run_sync.h"
#include "ui/updates_screen_view_model.h"
#include "update_fakes.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace {

// Collects each card's "title" in order; a card without one contributes an empty string.
QStringList titles(const QVariantList &cards)
{
    QStringList result;
    for (const QVariant &card : cards)
        result.append(card.toMap().value(QStringLiteral("title")).toString());
    return result;
}

} // namespace

class TestUpdatesScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<UpdateFixture> f;
    std::unique_ptr<UpdateServices> m_services;
    std::unique_ptr<UpdatesScreenViewModel> m_screen;

    UpdatesScreenViewModel &screen() { return *m_screen; }

    // Services, settings and locale are all given before componentComplete, so the first load sees
    // them; loading is true until then. settleUpdates lets the asynchronous load finish. A QVERIFY
    // failure here returns only from this helper.
    void open(const QVariantMap &settings = {}, const QString &locale = QStringLiteral("fr"))
    {
        m_services = std::make_unique<UpdateServices>(f->environment);
        m_screen = std::make_unique<UpdatesScreenViewModel>();
        m_screen->setServices(m_services.get());
        m_screen->setSettings(settings);
        m_screen->setLocale(locale);
        QVERIFY(m_screen->loading());
        m_screen->componentComplete();
        settleUpdates();
    }

private slots:
    void init()
    {
        f = std::make_unique<UpdateFixture>();
        // The clock is fixed at a UTC instant with Europe/Paris as the local zone, so the dates
        // and times shown do not depend on the host.
        f->clock = ManualClock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()),
                               QTimeZone(QByteArrayLiteral("Europe/Paris")));
    }
    void cleanup()
    {
        m_screen.reset();
        m_services.reset();
        f.reset();
    }

    // This test traces the formatting of each value. The notes are trimmed, the publication date
    // is shown as day/month/year, and a size of 1536 is shown as "2 Ko". The window settings
    // "2:00" and "5:00" become "02:00 — 05:00". The latest release appears as version+build
    // "0.3.88+95", and history cards keep the feed's order. The installed version's card is marked
    // installed and has no button.
    void showsVersionsWindowAndAvailableUpdate()
    {
        AppRelease latest = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        latest.notes = QStringLiteral("  Corrections de l’impression.  ");
        latest.publishedAt = QStringLiteral("2026-03-05T10:00:00Z");
        latest.size = 1536;
        f->script.latest = latest;
        f->script.history = {latest, UpdateFixture::release(QStringLiteral("0.3.86"), 93)};
        open(QJsonDocument::fromJson(R"({"update_window_start": "2:00", "window_end": "5:00"})")
                 .object()
                 .toVariantMap());
        QVERIFY(!screen().loading());
        QCOMPARE(screen().message(), QString());
        QCOMPARE(screen().installedText(), QStringLiteral("0.3.86"));
        QCOMPARE(screen().latestText(), QStringLiteral("0.3.88+95"));
        QVERIFY(screen().hasUpdate());
        QVERIFY(screen().windowVisible());
        QCOMPARE(screen().windowText(), QStringLiteral("02:00 — 05:00"));
        QCOMPARE(screen().status(), QStringLiteral("available"));
        const QVariantMap card = screen().availableCard();
        QCOMPARE(card.value("title").toString(), QStringLiteral("Mise à jour disponible · 0.3.88+95"));
        QCOMPARE(card.value("notes").toString(), QStringLiteral("Corrections de l’impression."));
        QCOMPARE(card.value("subtitle").toString(), QStringLiteral("05/03/2026 · 2 Ko"));
        QCOMPARE(card.value("buttonText").toString(), QStringLiteral("Télécharger et installer"));
        QVERIFY(card.value("buttonEnabled").toBool());

        QCOMPARE(titles(screen().releaseCards()), (QStringList{"Version 0.3.88+95", "Version 0.3.86+93"}));
        const QVariantMap installed = screen().releaseCards().at(1).toMap();
        QVERIFY(installed.value("installed").toBool());
        QVERIFY(!installed.value("buttonVisible").toBool());
        QVERIFY(screen().releaseCards().at(0).toMap().value("buttonVisible").toBool());
    }

    // With both the check and the history offline, the screen shows a message, "—" as the latest
    // version, no release cards and an empty status. The downloaded file is still listed and can
    // be installed, which starts the runner once.
    void withoutConnection()
    {
        f->script.checkFailure = QStringLiteral("offline");
        f->script.historyFailure = QStringLiteral("offline");
        const DownloadedArtifact file = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.87"), 94));
        f->script.artifacts = {file};
        open();
        QCOMPARE(screen().message(), QStringLiteral("Impossible de vérifier les mises à jour."));
        QCOMPARE(screen().latestText(), QStringLiteral("—"));
        QVERIFY(screen().releaseCards().isEmpty());
        QCOMPARE(screen().status(), QString());
        QCOMPARE(titles(screen().artifactCards()), QStringList{"APK téléchargé 0.3.87+94"});
        // The file can still be installed.
        screen().installArtifact(0);
        settleUpdates();
        QCOMPARE(f->runner.starts.size(), 1);
    }

    // A failed file listing shows no message and no file cards, while the check still decides the
    // status: the latest version, 0.3.86, matches the installed one, so the status is "upToDate".
    void listingFailureIsQuiet()
    {
        f->script.listingFails = true;
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.86"), 93);
        open();
        QCOMPARE(screen().message(), QString());
        QVERIFY(screen().artifactCards().isEmpty());
        QCOMPARE(screen().status(), QStringLiteral("upToDate"));
        QVERIFY(!screen().hasUpdate());
    }

    // A file of the latest version replaces the available card, even when it is not newer.
    void pendingFileOfTheLatestVersion_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::newRow("newer") << "0.3.88";
        QTest::newRow("installed version") << "0.3.86";
    }
    // With build 0 the expected title has no "+build" suffix, for example "APK téléchargé ·
    // 0.3.88". Both rows give the status "pending" and an "install now" button.
    void pendingFileOfTheLatestVersion()
    {
        QFETCH(QString, latest);
        const AppRelease release = UpdateFixture::release(latest, 0);
        f->script.latest = release;
        f->script.artifacts = {f->artifactOf(release)};
        open();
        QCOMPARE(screen().status(), QStringLiteral("pending"));
        QCOMPARE(screen().pendingCard().value("title").toString(), QStringLiteral("APK téléchargé · ") + latest);
        QCOMPARE(screen().pendingCard().value("buttonText").toString(), QStringLiteral("Installer maintenant"));
    }

    // A file known only by its name gains the feed's record of its version.
    void filesGainTheFeedsRecord()
    {
        AppRelease published = UpdateFixture::release(QStringLiteral("0.3.87"), 94);
        published.notes = QStringLiteral("Notes");
        published.size = 2048;
        f->script.history = {published};
        AppRelease inferred;
        inferred.version = QStringLiteral("0.3.87");
        const QString path = f->createFile(QStringLiteral("tavelo-0.3.87.exe"));
        f->script.artifacts = {DownloadedArtifact{inferred, path, 0}};
        open();
        QCOMPARE(screen().artifacts().first().release, published);
        QCOMPARE(screen().artifacts().first().path, path);
        QCOMPARE(screen().artifactCards().first().toMap().value("subtitle").toString(), QStringLiteral("2 Ko"));
    }

    // "auto_update_enabled" is a string here, not a boolean. The window is hidden, but the load
    // still completes with the status "available".
    void malformedSwitchStillShowsTheScreen()
    {
        f->script.latest = UpdateFixture::release();
        open(QJsonDocument::fromJson(R"({"auto_update_enabled": "no", "window_start": "1:00", "window_end": "2:00"})")
                 .object()
                 .toVariantMap());
        QVERIFY(!screen().windowVisible());
        QCOMPARE(screen().status(), QStringLiteral("available"));
    }

    // Downloads are held, so the busy state can be observed. Progress 0.424 is shown as "42 %",
    // the button text changes and is disabled, the release cards are disabled, and refreshing is
    // turned off.
    void downloadAndInstallTheLatest()
    {
        const AppRelease latest = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        f->script.latest = latest;
        f->script.history = {latest};
        f->script.progressSteps = {0.424};
        f->script.holdDownloads = true;
        open();
        screen().installLatest();
        settleUpdates();
        QVERIFY(screen().busy());
        QVERIFY(!screen().refreshEnabled());
        QVariantMap card = screen().availableCard();
        QVERIFY(card.value("progressVisible").toBool());
        QCOMPARE(card.value("progressText").toString(), QStringLiteral("42 %"));
        QCOMPARE(card.value("buttonText").toString(), QStringLiteral("Téléchargement de la mise à jour…"));
        QVERIFY(!card.value("buttonEnabled").toBool());
        QVERIFY(!screen().releaseCards().first().toMap().value("buttonEnabled").toBool());

        // A second install meanwhile does nothing.
        screen().installRelease(0);
        settleUpdates();
        // A second install during the download starts no new download.
        QCOMPARE(f->script.downloads.size(), 1);

        // Finishing the download lets the install go on: the runner is started once and records
        // one end with code 0, and the downloaded file now appears as a card.
        f->script.finishDownloads();
        settleUpdates();
        QCOMPARE(f->runner.starts.size(), 1);
        QCOMPARE(f->runner.endedWith, QList<int>{0});
        QCOMPARE(titles(screen().artifactCards()), QStringList{"APK téléchargé 0.3.88+95"});
        QVERIFY(screen().busy()); // the program is ending
    }

    // The download's failure text is shown as is, busy is cleared, and the installer is never
    // started.
    void failedDownloadShowsItsMessage()
    {
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        f->script.downloadFailure = QStringLiteral("SHA-256 mismatch");
        open();
        screen().installLatest();
        settleUpdates();
        QVERIFY(!screen().busy());
        QCOMPARE(screen().message(), QStringLiteral("SHA-256 mismatch"));
        QVERIFY(f->runner.starts.isEmpty());
    }

    // Each row gives one reason the install returns to the screen: the runner cannot start, the
    // guard reports one unsent order, or the release has no published digest.
    void installationThatComesBack_data()
    {
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<int>("unsentOrders");
        QTest::addColumn<bool>("digest");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot start") << false << 0 << true
                                      << QStringLiteral("Installation automatique non disponible sur cet appareil.");
        QTest::newRow("orders not sent") << true << 1 << true << UpdateLabels::forLocale("fr").pendingOrders(1);
        QTest::newRow("no published digest") << true << 0 << false << UpdateLabels::forLocale("fr").unverifiable();
    }
    // f->guard.held is what the fake guard reports after finishing its work; for the "no digest"
    // row the sha256 is cleared. In every row busy ends false, the row's message is shown, and the
    // runner records no end.
    void installationThatComesBack()
    {
        QFETCH(bool, canStart);
        QFETCH(int, unsentOrders);
        QFETCH(bool, digest);
        QFETCH(QString, message);
        AppRelease release = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        if (!digest)
            release.sha256.clear();
        f->script.artifacts = {f->artifactOf(release)};
        f->runner.canStart = canStart;
        f->guard.held.unsentOrders = unsentOrders;
        open();
        screen().installArtifact(0);
        settleUpdates();
        QVERIFY(!screen().busy());
        QCOMPARE(screen().message(), message);
        QVERIFY(f->runner.endedWith.isEmpty());
    }

    // An installation started here says what it waits for: the queued orders and prints first,
    // then the installer; one that comes back clears the step.
    void installationSaysWhatItWaitsFor_data()
    {
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<QString>("after"); // the step once the installer was asked to start
        QTest::newRow("started") << true << QStringLiteral("Ouverture de l’installateur…");
        QTest::newRow("came back") << false << QString();
    }
    // While the guard is holding, the install stays at its first step: the step text is shown, the
    // screen is busy, and the runner has not started. After release the runner starts once in both
    // rows. When the installer was asked to start, the step becomes "opening the installer" and
    // busy stays true; when it came back, the step is cleared and busy is false.
    void installationSaysWhatItWaitsFor()
    {
        QFETCH(bool, canStart);
        QFETCH(QString, after);
        f->script.artifacts = {f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.88"), 95))};
        f->runner.canStart = canStart;
        f->guard.holding = true;
        open();
        QCOMPARE(screen().installStep(), QString());
        screen().installArtifact(0);
        settleUpdates();
        QCOMPARE(screen().installStep(), QStringLiteral("Envoi des commandes et impressions en attente…"));
        QVERIFY(screen().busy());
        QVERIFY(f->runner.starts.isEmpty());

        f->guard.release();
        settleUpdates();
        QCOMPARE(f->runner.starts.size(), 1);
        QCOMPARE(screen().installStep(), after);
        QCOMPARE(screen().busy(), canStart);
    }

    // A file that fails verification is deleted, reported, and downloaded again from its URL.
    void corruptFileIsDownloadedAgain()
    {
        // The corrupt file is deleted and a new download of 0.3.88 is tried; that download fails
        // with "offline", so the message shown comes from the new download.
        const AppRelease release = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        const DownloadedArtifact file = f->artifactOf(release);
        f->script.artifacts = {file};
        f->script.corruptFiles = {file.path};
        f->script.downloadFailure = QStringLiteral("offline"); // so the message can be read
        open();
        screen().installArtifact(0);
        settleUpdates();
        QCOMPARE(f->script.deleted, QStringList{file.path});
        QCOMPARE(f->script.downloads, QStringList{"0.3.88"});
        QCOMPARE(screen().message(), QStringLiteral("offline"));

        // Without a URL it is only reported.
        AppRelease inferred;
        inferred.version = QStringLiteral("0.3.89");
        const QString path = f->createFile(QStringLiteral("tavelo-0.3.89.exe"));
        f->script.artifacts = {DownloadedArtifact{inferred, path, 0}};
        f->script.corruptFiles = {path};
        // Loading again reads the new file list before the second install.
        screen().load();
        settleUpdates();
        screen().installArtifact(0);
        settleUpdates();
        QCOMPARE(screen().message(),
                 QStringLiteral("Le fichier téléchargé est incomplet ou corrompu. Téléchargez-le à nouveau."));
        QCOMPARE(f->script.downloads.size(), 1);
        QVERIFY(screen().artifactCards().isEmpty());
    }

    // A published release whose file is already here is installed from that file.
    void releaseCardUsesTheDownloadedFile()
    {
        // Index 1 is the older release, whose file is already present. No download happens, and
        // the runner starts the file named after its version and build.
        const AppRelease older = UpdateFixture::release(QStringLiteral("0.3.85"), 90);
        f->script.history = {UpdateFixture::release(QStringLiteral("0.3.86"), 93), older};
        f->script.artifacts = {f->artifactOf(older)};
        open();
        screen().installRelease(1);
        settleUpdates();
        QVERIFY(f->script.downloads.isEmpty());
        QCOMPARE(f->runner.starts.size(), 1);
        QCOMPARE(QFileInfo(f->runner.starts.first().program).fileName(), QStringLiteral("tavelo-0.3.85_90.exe"));
    }

    // Requesting opens the confirmation and cancelling closes it without deleting. Confirming
    // deletes that path, removes the card, and reloads the screen, so checks reaches 2.
    void deleteAsksFirst()
    {
        const DownloadedArtifact file = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.88"), 95));
        f->script.artifacts = {file};
        open();
        screen().requestDelete(0);
        QVERIFY(screen().deleteConfirmationOpen());
        screen().cancelDelete();
        QVERIFY(!screen().deleteConfirmationOpen());
        QVERIFY(f->script.deleted.isEmpty());

        screen().requestDelete(0);
        screen().confirmDelete();
        settleUpdates();
        QVERIFY(!screen().deleteConfirmationOpen());
        QCOMPARE(f->script.deleted, QStringList{file.path});
        QVERIFY(screen().artifactCards().isEmpty());
        QCOMPARE(f->script.checks, 2); // loaded again
    }

    // The screen is closed while the download is held. When the download then finishes, the
    // installer is not started and the screen stays busy, as it was at close.
    void resultsAfterCloseAreDropped()
    {
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        f->script.holdDownloads = true;
        open();
        screen().installLatest();
        settleUpdates();
        screen().close();
        f->script.finishDownloads();
        settleUpdates();
        QVERIFY(f->runner.starts.isEmpty());
        QVERIFY(screen().busy());
    }

    // Labels and the load-failure message follow the locale. Switching to "en" re-renders the
    // existing message in English without another load.
    void arabicTexts()
    {
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.86"), 93);
        open({}, QStringLiteral("ar"));
        QCOMPARE(screen().labels().value("upToDate").toString(), QStringLiteral("تطبيقك محدث."));
        QCOMPARE(screen().status(), QStringLiteral("upToDate"));
        f->script.checkFailure = QStringLiteral("offline");
        screen().load();
        settleUpdates();
        QCOMPARE(screen().message(), QStringLiteral("تعذر التحقق من التحديثات."));
        screen().setLocale(QStringLiteral("en"));
        QCOMPARE(screen().message(), QStringLiteral("Unable to check for updates."));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestUpdatesScreen)
#include "test_updates_screen.moc"
