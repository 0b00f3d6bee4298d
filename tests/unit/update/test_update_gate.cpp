// The update gate through its view-model: the check cadence (start, 15 minutes, foreground,
// settings), the policy, the urgent countdown, the banner and its dialog in every state,
// earlier downloads picked up, and installations that start or come back.
#include "guarded_test_main.h"
#include "../ui/manual_interval_timer.h"
#include "run_sync.h"
#include "ui/update_gate_view_model.h"
#include "update/update_gate.h"
#include "update_fakes.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Turns the row's JSON text into the map that setSettings takes. Malformed text gives an empty
// map, which behaves like "no settings".
QVariantMap settings(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// The fixture's default release, marked urgent with the given countdown. That release downloads as
// "0.3.87" in these tests.
AppRelease urgent(qint64 seconds)
{
    AppRelease release = UpdateFixture::release();
    release.urgent = true;
    release.urgentCountdownSeconds = seconds;
    return release;
}

} // namespace

// f is rebuilt for every test in init. startGate creates m_services from f's environment and
// m_model on top of them.
class TestUpdateGate : public QObject
{
    Q_OBJECT

    std::unique_ptr<UpdateFixture> f;
    std::unique_ptr<UpdateServices> m_services;
    std::unique_ptr<UpdateGateViewModel> m_model;

    // Valid only after startGate; before that m_model is null.
    UpdateGateViewModel &model() { return *m_model; }
    // value(0) and value(1) rely on the check timer being created before the countdown timer.
    // value() returns null for a timer not yet created.
    ManualIntervalTimer *checkTimer() const { return f->timers.value(0); }
    ManualIntervalTimer *countdownTimer() const { return f->timers.value(1); }

    // Makes the gate as the shell does (inputs first, then the component completes).
    void startGate(const QVariantMap &updateSettings = {}, bool busy = false,
                   const QString &locale = QStringLiteral("fr"))
    {
        // The model gets its services, settings, busy flag and locale before componentComplete, so
        // the first check sees all inputs at once.
        m_services = std::make_unique<UpdateServices>(f->environment);
        m_model = std::make_unique<UpdateGateViewModel>();
        m_model->setServices(m_services.get());
        m_model->setSettings(updateSettings);
        m_model->setBusy(busy);
        m_model->setLocale(locale);
        m_model->componentComplete();
        // After this the start check has already run and been counted, as each test asserts.
        settleUpdates();
    }
    // Each elapse is one one-second countdown tick. Settling once afterwards lets a download
    // started by the last tick complete.
    void tickCountdown(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            countdownTimer()->elapse();
        settleUpdates();
    }

private slots:
    // A fresh fixture per test, so counters such as checks and downloads start at zero.
    void init()
    {
        f = std::make_unique<UpdateFixture>();
        // 12:00 UTC.
        f->clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
    }
    // The model goes first because it holds a raw pointer to the services. The services go before
    // the fixture whose environment they were built from.
    void cleanup()
    {
        m_model.reset();
        m_services.reset();
        f.reset();
    }

    // ---- When checks run ----

    void checksAtStartEvery15MinutesAndOnReturn()
    {
        // Checks once at start, then every 900 seconds (15 minutes) and on each return to the
        // foreground.
        startGate();
        QCOMPARE(f->script.checks, 1);
        QVERIFY(checkTimer()->isActive());
        QCOMPARE(checkTimer()->period(), std::chrono::milliseconds(900s));
        checkTimer()->elapse();
        settleUpdates();
        QCOMPARE(f->script.checks, 2);
        emit f->environment.foregroundReturned();
        settleUpdates();
        QCOMPARE(f->script.checks, 3);
        // New settings start a check; the same settings, the busy flag or the language do not.
        model().setSettings(settings(R"({"auto_update_enabled": false})"));
        settleUpdates();
        // New settings count as a fourth check.
        QCOMPARE(f->script.checks, 4);
        // Setting the same settings again, the busy flag or a new locale adds no check, so the
        // count stays at 4.
        model().setSettings(settings(R"({"auto_update_enabled": false})"));
        model().setBusy(true);
        model().setLocale(QStringLiteral("ar"));
        settleUpdates();
        QCOMPARE(f->script.checks, 4);
    }

    void noCheckWhileDownloading()
    {
        // The download stays pending until finishDownloads, so timer ticks and foreground returns
        // arrive mid-download.
        f->script.latest = UpdateFixture::release();
        f->script.holdDownloads = true;
        startGate();
        // With no settings the policy allows the download, so it starts straight after the start
        // check.
        QCOMPARE(f->script.downloads, QStringList{"0.3.87"});
        checkTimer()->elapse();
        emit f->environment.foregroundReturned();
        settleUpdates();
        // Neither the timer tick nor the foreground return during the download added a check.
        QCOMPARE(f->script.checks, 1);
        f->script.finishDownloads();
        settleUpdates();
        checkTimer()->elapse();
        settleUpdates();
        // Once the download is finished, the next timer tick checks again.
        QCOMPARE(f->script.checks, 2);
    }

    void closedGateStopsItsTimers()
    {
        startGate();
        // After close the check timer is stopped and a foreground return no longer checks.
        model().gate()->close();
        QVERIFY(!checkTimer()->isActive());
        emit f->environment.foregroundReturned();
        settleUpdates();
        QCOMPARE(f->script.checks, 1);
    }

    // ---- What a newer release does ----

    void ordinaryReleaseAndThePolicy_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QTime>("utcNow");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("no settings") << "{}" << QTime(12, 0) << true;
        QTest::newRow("disabled") << R"({"auto_update_enabled": false})" << QTime(12, 0) << false;
        // 23:30 lies inside a window that wraps past midnight, from 22:00 to 06:00.
        QTest::newRow("inside night window")
            << R"({"update_window_start": "22:00", "update_window_end": "06:00"})" << QTime(23, 30) << true;
        // 21:59 is one minute before the window opens, so nothing downloads.
        QTest::newRow("outside night window")
            << R"({"update_window_start": "22:00", "update_window_end": "06:00"})" << QTime(21, 59) << false;
        // A start of "8h00" is not a time; the window is ignored and the download proceeds.
        QTest::newRow("malformed window ignored")
            << R"({"update_window_start": "8h00", "update_window_end": "06:00"})" << QTime(12, 0) << true;
        // A text "yes" is not a boolean and turns downloading off rather than falling back to the
        // enabled default.
        QTest::newRow("malformed switch") << R"({"auto_update_enabled": "yes"})" << QTime(12, 0) << false;
    }
    // The banner shows exactly when the ordinary release was downloaded, and each row makes a
    // single check.
    void ordinaryReleaseAndThePolicy()
    {
        QFETCH(QString, json);
        QFETCH(QTime, utcNow);
        QFETCH(bool, downloads);
        f->clock.setNow(QDateTime(QDate(2024, 5, 1), utcNow, QTimeZone::utc()));
        f->script.latest = UpdateFixture::release();
        startGate(settings(json.toUtf8().constData()));
        QCOMPARE(f->script.downloads.size(), downloads ? 1 : 0);
        QCOMPARE(model().bannerVisible(), downloads);
        QCOMPARE(f->script.checks, 1);
    }

    // An urgent release counts down whatever the policy says, and the countdown is limited to
    // 10..600 seconds.
    void urgentCountdown_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("shown");
        // 3 is raised to the 10-second floor; 5000, in the row below, is cut to the 600-second
        // ceiling.
        QTest::newRow("3") << qint64(3) << qint64(10);
        QTest::newRow("60") << qint64(60) << qint64(60);
        QTest::newRow("5000") << qint64(5000) << qint64(600);
    }
    // Auto-update is off, yet the urgent release still counts down and downloads when the
    // countdown ends.
    void urgentCountdown()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, shown);
        f->script.latest = urgent(seconds);
        startGate(settings(R"({"auto_update_enabled": false})"));
        QVERIFY(model().bannerVisible());
        QVERIFY(f->script.downloads.isEmpty());
        QVERIFY(countdownTimer()->isActive());
        QCOMPARE(countdownTimer()->period(), std::chrono::milliseconds(1s));
        QCOMPARE(model().trailing(), QStringLiteral("countdown"));
        QCOMPARE(model().countdownText(), QString::number(shown) + QStringLiteral(" s"));
        QCOMPARE(model().bannerText(), UpdateLabels::forLocale("fr").urgentBody(shown));
        QCOMPARE(model().detailsTitle(), QStringLiteral("Mise à jour urgente"));

        // With shown = 10, nine ticks leave "1 s" and no download. The tenth tick downloads and
        // stops the timer.
        tickCountdown(int(shown) - 1);
        QCOMPARE(model().countdownText(), QStringLiteral("1 s"));
        QVERIFY(f->script.downloads.isEmpty());
        tickCountdown(1);
        QCOMPARE(f->script.downloads, QStringList{"0.3.87"});
        QVERIFY(!countdownTimer()->isActive());
        QVERIFY(model().bannerIcon() == QStringLiteral("downloadDone"));
    }

    // While busy, 20 ticks leave "10 s" untouched. Once the busy flag clears, 3 ticks bring it to
    // "7 s".
    void countdownStandsStillWhileBusy()
    {
        f->script.latest = urgent(10);
        startGate({}, true);
        tickCountdown(20);
        QCOMPARE(model().countdownText(), QStringLiteral("10 s"));
        QVERIFY(f->script.downloads.isEmpty());
        model().setBusy(false);
        tickCountdown(3);
        QCOMPARE(model().countdownText(), QStringLiteral("7 s"));
    }

    // ---- The banner through a download ----

    void bannerThroughADownload()
    {
        f->script.latest = UpdateFixture::release();
        // The progress steps are reported while the download is held; the last one, 0.5, is shown
        // as "50 %".
        f->script.progressSteps = {0.25, 0.5};
        f->script.holdDownloads = true;
        startGate();
        QVERIFY(model().bannerVisible());
        QCOMPARE(model().bannerText(), QStringLiteral("Téléchargement de la mise à jour…"));
        QCOMPARE(model().bannerIcon(), QStringLiteral("update"));
        QCOMPARE(model().trailing(), QStringLiteral("progress"));
        QCOMPARE(model().progress(), 0.5);
        QVERIFY(model().downloading());
        QCOMPARE(model().progressText(), QStringLiteral("50 %"));
        QCOMPARE(model().detailsTitle(), QStringLiteral("Mise à jour disponible"));
        // While downloading, the dialog offers no action.
        QCOMPARE(model().detailsAction(), QString());

        f->script.finishDownloads();
        settleUpdates();
        // The finished banner shows the release as version+build, "0.3.87+94".
        QCOMPARE(model().bannerText(), QStringLiteral("Version 0.3.87+94 — Installer maintenant"));
        QCOMPARE(model().bannerIcon(), QStringLiteral("downloadDone"));
        QCOMPARE(model().trailing(), QStringLiteral("install"));
        QCOMPARE(model().detailsAction(), QStringLiteral("install"));

        model().setLocale(QStringLiteral("ar"));
        // Changing the locale relabels the banner at once. The Arabic text wraps the version in
        // U+2066 and U+2069 isolate marks so it keeps its left-to-right order.
        QCOMPARE(model().bannerText(), QStringLiteral("الإصدار \u20660.3.87+94\u2069 — تثبيت الآن"));
    }

    void failedDownloadShowsRetry()
    {
        f->script.latest = UpdateFixture::release();
        f->script.downloadFailure = QStringLiteral("Connection refused");
        startGate();
        QCOMPARE(model().bannerText(), QStringLiteral("Connection refused"));
        QCOMPARE(model().trailing(), QStringLiteral("retry"));
        QCOMPARE(model().errorText(), QStringLiteral("Connection refused"));
        QCOMPARE(model().detailsAction(), QStringLiteral("retry"));

        // The second download succeeds, so the scripted failure applies to the first attempt only.
        model().retry();
        settleUpdates();
        QCOMPARE(f->script.downloads.size(), 2);
        QCOMPARE(model().trailing(), QStringLiteral("install"));
    }

    // A later check retries a release whose download failed, with no retry from the user.
    void laterCheckRetriesTheSameRelease()
    {
        f->script.latest = UpdateFixture::release();
        f->script.downloadFailure = QStringLiteral("Connection refused");
        startGate();
        QCOMPARE(model().trailing(), QStringLiteral("retry"));
        checkTimer()->elapse();
        settleUpdates();
        QCOMPARE(f->script.downloads.size(), 2);
        QCOMPARE(model().trailing(), QStringLiteral("install"));
    }

    // Without a digest the release is neither offered nor downloaded.
    void releaseWithoutDigestIsNotOffered()
    {
        AppRelease release = UpdateFixture::release();
        release.sha256.clear();
        f->script.latest = release;
        startGate();
        QVERIFY(!model().bannerVisible());
        QVERIFY(f->script.downloads.isEmpty());
    }

    void noNewerReleaseHidesTheBannerButKeepsAHeldFile()
    {
        f->script.latest = UpdateFixture::release();
        f->script.downloadFailure = QStringLiteral("Connection refused");
        startGate();
        QVERIFY(model().bannerVisible());
        // The feed has no newer release and no file is held, so the banner is hidden.
        f->script.latest.reset();
        checkTimer()->elapse();
        settleUpdates();
        QVERIFY(!model().bannerVisible());

        f->script.latest = UpdateFixture::release();
        checkTimer()->elapse();
        settleUpdates();
        QCOMPARE(model().trailing(), QStringLiteral("install"));
        // Once a file is held, a feed with no newer release leaves the install button in place.
        f->script.latest.reset();
        checkTimer()->elapse();
        settleUpdates();
        QCOMPARE(model().trailing(), QStringLiteral("install"));
    }

    // 0.3.88 is published while 0.3.87 is held: the older files go, the newer one comes when
    // the policy allows it.
    void newerPublicationReplacesTheHeldFile_data()
    {
        QTest::addColumn<QTime>("utcNow");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("inside the window") << QTime(3, 0) << true;
        QTest::newRow("outside the window") << QTime(12, 0) << false;
    }
    void newerPublicationReplacesTheHeldFile()
    {
        QFETCH(QTime, utcNow);
        QFETCH(bool, downloaded);
        // An urgent release is downloaded when its countdown ends, whatever the 02:00–05:00 window
        // says.
        f->script.latest = urgent(10); // downloaded whatever the window says
        startGate(settings(R"({"update_window_start": "02:00", "update_window_end": "05:00"})"));
        tickCountdown(10);
        const QString held = model().gate()->state().file.value_or(QString());
        QVERIFY(QFile::exists(held));

        // The next day at the row's time: 03:00 is inside the window and 12:00 outside it.
        f->clock.setNow(QDateTime(QDate(2024, 5, 2), utcNow, QTimeZone::utc()));
        // 0.3.88 is not urgent, so only the window decides its download.
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        checkTimer()->elapse();
        settleUpdates();
        // In both rows the held 0.3.87 file is deleted; only the window decides whether 0.3.88
        // replaces it.
        QVERIFY(f->script.deleted.contains(held));
        QVERIFY(!QFile::exists(held));
        QCOMPARE(model().bannerVisible(), downloaded);
        QCOMPARE(f->script.downloads.contains(QStringLiteral("0.3.88")), downloaded);
    }

    void heldNewerReleaseIsKept()
    {
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.88"), 95);
        startGate();
        // The feed now returns an older release; the held 0.3.88 stays offered and nothing is
        // deleted.
        f->script.latest = UpdateFixture::release(QStringLiteral("0.3.87"), 94);
        checkTimer()->elapse();
        settleUpdates();
        QCOMPARE(model().bannerText(), QStringLiteral("Version 0.3.88+95 — Installer maintenant"));
        QVERIFY(f->script.deleted.isEmpty());
    }

    // ---- Earlier downloads ----

    void earlierDownloadIsOfferedAtOnce()
    {
        const DownloadedArtifact newer = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.88"), 95));
        const DownloadedArtifact older = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.85"), 90));
        const DownloadedArtifact same = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.86"), 93));
        const DownloadedArtifact corrupt = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.90"), 99));
        AppRelease withoutDigest = UpdateFixture::release(QStringLiteral("0.3.89"), 98);
        withoutDigest.sha256.clear();
        const DownloadedArtifact undigested = f->artifactOf(withoutDigest);
        // The files are listed out of version order, so the newest valid one has to be picked, not
        // the first.
        f->script.artifacts = {corrupt, undigested, newer, same, older};
        // 0.3.90 is the newest, but it fails verification.
        f->script.corruptFiles = {corrupt.path};
        // The check fails, so the offer can only come from files already on disk.
        f->script.checkFailure = QStringLiteral("offline"); // no feed needed for this
        startGate();
        // 0.3.90 is corrupt and 0.3.89 has no digest, so 0.3.88+95 is offered.
        QCOMPARE(model().bannerText(), QStringLiteral("Version 0.3.88+95 — Installer maintenant"));
        QCOMPARE(model().trailing(), QStringLiteral("install"));
        QVERIFY(f->script.downloads.isEmpty());
        // The corrupt, same and older files are deleted, in the order the files were listed; the
        // newer file is kept.
        QCOMPARE(f->script.deleted, (QStringList{corrupt.path, same.path, older.path}));
        // A file without a published digest stays on disk, but is not offered.
        QVERIFY(QFile::exists(undigested.path));
    }

    void earlierDownloadGoneResetsTheBanner()
    {
        const DownloadedArtifact newer = f->artifactOf(UpdateFixture::release(QStringLiteral("0.3.88"), 95));
        f->script.artifacts = {newer};
        startGate();
        QVERIFY(model().bannerVisible());
        f->script.artifacts.clear();
        // The file is gone both from the listing and from disk, so the next check drops the offer.
        QFile::remove(newer.path);
        checkTimer()->elapse();
        settleUpdates();
        QVERIFY(!model().bannerVisible());
    }

    // ---- Installation ----

    void installStartsTheInstallerAndEnds()
    {
        f->script.latest = UpdateFixture::release();
        startGate();
        const QString file = model().gate()->state().file.value_or(QString());
        model().install();
        settleUpdates();
        // The guard is consulted once before the installer starts.
        QCOMPARE(f->guard.calls, 1);
        QCOMPARE(f->runner.starts.size(), 1);
        // The installer started is the held file, by absolute path.
        QCOMPARE(f->runner.starts.first().program, QFileInfo(file).absoluteFilePath());
        // Silent install flags are passed exactly and in this order.
        QCOMPARE(f->runner.starts.first().arguments,
                 (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));
        QCOMPARE(f->runner.endedWith, QList<int>{0});
        // Once the installer has started, the banner shows a spinner and the opening text.
        QCOMPARE(model().trailing(), QStringLiteral("spinner"));
        QCOMPARE(model().bannerText(), QStringLiteral("Ouverture de l’installateur…"));
    }

    void installationThatComesBack_data()
    {
        QTest::addColumn<int>("unsentOrders");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<QString>("message");
        // When starting fails, one start attempt is recorded; when work is held, no start is
        // attempted.
        QTest::newRow("cannot start") << 0 << false << false
                                      << QStringLiteral("Installation automatique non disponible sur cet appareil.");
        // Two unsent orders give the pluralised message for 2.
        QTest::newRow("orders not sent") << 2 << false << true << UpdateLabels::forLocale("fr").pendingOrders(2);
        QTest::newRow("printing") << 0 << true << true << UpdateLabels::forLocale("fr").printingBusy();
    }
    void installationThatComesBack()
    {
        QFETCH(int, unsentOrders);
        QFETCH(bool, printing);
        QFETCH(bool, canStart);
        QFETCH(QString, message);
        f->script.latest = UpdateFixture::release();
        f->guard.held = HeldWork{unsentOrders, printing};
        f->runner.canStart = canStart;
        startGate();
        model().install();
        settleUpdates();
        QCOMPARE(model().bannerText(), message);
        QCOMPARE(model().errorText(), message);
        // The file stays held: the banner keeps its install button.
        QCOMPARE(model().trailing(), QStringLiteral("install"));
        QVERIFY(f->runner.endedWith.isEmpty());
        // Held work stops the install before any start. A runner that cannot start still records
        // its one attempt.
        QCOMPARE(f->runner.starts.size(), canStart ? 0 : 1);

        // With the work cleared and starting allowed, retry installs and the installer ends with
        // 0.
        f->guard.held = HeldWork{};
        f->runner.canStart = true;
        model().retry();
        settleUpdates();
        QCOMPARE(f->runner.endedWith, QList<int>{0});
    }

    // The work is finished before the file is checked again and started.
    void workIsFinishedFirstAndTheFileCheckedLast()
    {
        f->script.latest = UpdateFixture::release();
        startGate();
        // Cleared so that only the verification made during install is counted.
        f->script.verified.clear();
        // Marks the held file as corrupt, so it fails its check at install time.
        f->script.corruptFiles = {model().gate()->state().file.value_or(QString())};
        model().install();
        settleUpdates();
        QCOMPARE(f->guard.calls, 1);
        // One verification, made after the guard call, and it fails, so the installer is never
        // started.
        QCOMPARE(f->script.verified.size(), 1);
        QVERIFY(f->runner.starts.isEmpty());
        QCOMPARE(model().errorText(),
                 QStringLiteral("Le fichier téléchargé est incomplet ou corrompu. Téléchargez-le à nouveau."));
        // A corrupt file turns the banner to retry.
        QCOMPARE(model().trailing(), QStringLiteral("retry"));
        // That retry fetches the file again.
        model().retry(); // downloads again
        settleUpdates();
        QCOMPARE(f->script.downloads.size(), 2);
    }

    // The banner and the updates screen may both ask to install while the queued work is being
    // sent: the installer starts once, and the second request learns that it runs.
    void twoRequestsStartOneInstaller()
    {
        f->script.latest = UpdateFixture::release();
        startGate();
        const QString file = model().gate()->state().file.value_or(QString());
        QVERIFY(!file.isEmpty());
        // While holding, the guard's call does not complete until release() is called.
        f->guard.holding = true;
        model().install(); // the banner's request waits for the queued work

        // A second service on the same script stands for the updates screen's own service.
        ScriptedUpdateService service(f->script, f->setup());
        // Shared so that the result written inside the coroutine can still be read here.
        auto second = std::make_shared<std::optional<LaunchResult>>();
        const std::function<void()> noStep;
        // The coroutine lambda captures nothing and takes its arguments as parameters, so they
        // live in the coroutine frame after the temporary lambda is gone.
        QCoro::Task<> screenRequest = [](UpdateLauncher &launcher, UpdateService &updates, QString path,
                                         AppRelease release, std::function<void()> step,
                                         std::shared_ptr<std::optional<LaunchResult>> out) -> QCoro::Task<> {
            const LaunchResult result = co_await launcher.launch(updates, path, release, step);
            *out = result;
        }(f->launcher, service, file, UpdateFixture::release(), noStep, second);
        settleUpdates();
        // The second request waits as long as the guard holds.
        QVERIFY(!second->has_value());

        f->guard.release();
        settleUpdates();
        // Drives the screen's task to its end, so second holds its result.
        runSync(std::move(screenRequest));
        // One installer start and one guard call serve both requests.
        QCOMPARE(f->runner.starts.size(), 1);
        QCOMPARE(f->runner.endedWith, QList<int>{0});
        QCOMPARE(f->guard.calls, 1);
        QVERIFY(second->has_value());
        QCOMPARE((*second)->kind, LaunchResult::Kind::started);
    }

    void installButtonWaitsWhileBusyButTheDialogDoesNot()
    {
        f->script.latest = UpdateFixture::release();
        startGate({}, true);
        // While busy, the banner's install button is disabled and install() does nothing.
        QVERIFY(!model().installEnabled());
        model().install();
        settleUpdates();
        QVERIFY(f->runner.starts.isEmpty());
        // The dialog's action installs even while busy.
        model().runDetailsAction();
        settleUpdates();
        QCOMPARE(f->runner.starts.size(), 1);
    }

    void gateWithoutServicesStaysIdle()
    {
        // A model given no services must complete without a banner, and install and retry must do
        // nothing.
        UpdateGateViewModel idle;
        idle.componentComplete();
        QVERIFY(!idle.bannerVisible());
        QCOMPARE(idle.trailing(), QString());
        idle.install();
        idle.retry();
    }
};

TAVELO_TEST_MAIN(TestUpdateGate)
#include "test_update_gate.moc"
