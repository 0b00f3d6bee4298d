// Writes a PNG of every page of the app shell, in French and in Arabic, for review; then the
// update banner in each of its states and the updates screen, over scripted update services.
// Usage: render_pages <out-dir>
#include "application.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "state/app_controller.h"
#include "ui/screen_services.h"
#include "ui/shell_view_model.h"
#ifdef TAVELO_RENDER_UPDATES
#include "ui/update_services.h"
#include "update_fakes.h"
#endif

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// A controller whose state the tool sets directly.
class ScriptedController : public AppController
{
public:
    using AppController::AppController;
    using AppController::update;
};

// A backend that hands out a pairing code and keeps it waiting for confirmation.
class DemoWaiterApi : public WaiterApi
{
public:
    using WaiterApi::WaiterApi;

    QCoro::Task<QJsonObject> pairStart() override
    {
        const QJsonObject answer{{"uuid", "demo-pairing"}, {"code", "7Q4K2M"}};
        co_return answer;
    }
    QCoro::Task<QJsonObject> pairStatus(QString) override
    {
        const QJsonObject answer{{"status", "pending"}};
        co_return answer;
    }
};

RestaurantInfo demoRestaurant()
{
    return RestaurantInfo::fromJson(QJsonDocument::fromJson(R"({"name": "Café Atlas", "currency": "MAD"})").object());
}

void settleAndDraw()
{
    // Let bindings settle, scripted steps run and a frame render.
    for (int i = 0; i < 20; ++i)
        QTest::qWait(15);
}

bool save(QQuickWindow *window, const QString &path)
{
    if (!window->grabWindow().save(path)) {
        QTextStream(stderr) << "render_pages: cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

#ifdef TAVELO_RENDER_UPDATES

// One picture of the update banner or screen: how the scripted services answer, then what is
// done once the shell is shown.
struct UpdateScene
{
    QString name;
    AppPhase phase;
    std::function<void(UpdateFixture &)> script;
    std::function<void(QQuickWindow &, UpdateServices &, UpdateFixture &)> act;
};

QList<UpdateScene> updateScenes()
{
    const auto release = [](const QString &version, qint64 build) {
        AppRelease r = UpdateFixture::release(version, build);
        r.notes = QStringLiteral("Impression des tickets plus rapide ; corrections du mode hors ligne.");
        r.publishedAt = QStringLiteral("2026-03-05T10:00:00Z");
        r.size = 48 * 1048576 + 524288;
        return r;
    };
    const auto urgent = [release](qint64 seconds) {
        AppRelease r = release(QStringLiteral("0.3.87"), 94);
        r.urgent = true;
        r.urgentCountdownSeconds = seconds;
        return r;
    };
    const auto invoke = [](QQuickWindow &window, const char *object, const char *method) {
        QMetaObject::invokeMethod(window.findChild<QObject *>(QLatin1String(object)), method);
    };
    const auto history = [release](UpdateFixture &f) {
        f.script.latest = release(QStringLiteral("0.3.88"), 95);
        f.script.history = {*f.script.latest, release(QStringLiteral("0.3.87"), 94), release(QStringLiteral("0.3.86"), 93)};
    };
    // The latest release downloaded already (the gate offers it too).
    const auto screenScript = [release, history](UpdateFixture &f) {
        history(f);
        f.script.artifacts = {f.artifactOf(release(QStringLiteral("0.3.88"), 95))};
    };
    const auto openScreen = [](QQuickWindow &, UpdateServices &updates, UpdateFixture &) { updates.openScreen(); };
    const auto none = [](QQuickWindow &, UpdateServices &, UpdateFixture &) {};
    return {
        {QStringLiteral("banner_downloading"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             f.script.progressSteps = {0.42};
             f.script.holdDownloads = true;
         },
         none},
        {QStringLiteral("banner_urgent"), AppPhase::Ready, [urgent](UpdateFixture &f) { f.script.latest = urgent(45); }, none},
        {QStringLiteral("banner_ready"), AppPhase::Login,
         [release](UpdateFixture &f) { f.script.latest = release(QStringLiteral("0.3.87"), 94); }, none},
        {QStringLiteral("banner_failed"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             f.script.downloadFailure = QStringLiteral("Connexion au serveur impossible.");
         },
         none},
        {QStringLiteral("banner_finishing_work"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             f.guard.holding = true;
         },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) { invoke(window, "updateGateModel", "install"); }},
        {QStringLiteral("banner_installing"), AppPhase::Ready,
         [release](UpdateFixture &f) { f.script.latest = release(QStringLiteral("0.3.87"), 94); },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) { invoke(window, "updateGateModel", "install"); }},
        {QStringLiteral("banner_orders_waiting"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             f.guard.held.unsentOrders = 2;
         },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) { invoke(window, "updateGateModel", "install"); }},
        {QStringLiteral("banner_details"), AppPhase::Ready,
         [urgent](UpdateFixture &f) { f.script.latest = urgent(45); },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) { invoke(window, "updateDetails", "open"); }},
        {QStringLiteral("updates_screen"), AppPhase::Ready, screenScript, openScreen},
        {QStringLiteral("updates_screen_downloading"), AppPhase::Ready,
         [history](UpdateFixture &f) {
             history(f);
             f.script.progressSteps = {0.37};
             f.script.holdDownloads = true;
         },
         [invoke](QQuickWindow &window, UpdateServices &updates, UpdateFixture &) {
             updates.openScreen();
             settleAndDraw();
             invoke(window, "updatesScreenModel", "installLatest");
         }},
        {QStringLiteral("updates_screen_finishing_work"), AppPhase::Ready,
         [screenScript](UpdateFixture &f) {
             screenScript(f);
             f.guard.holding = true;
         },
         [invoke](QQuickWindow &window, UpdateServices &updates, UpdateFixture &) {
             updates.openScreen();
             settleAndDraw();
             invoke(window, "updatesScreenModel", "installPending");
         }},
        {QStringLiteral("updates_screen_offline"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.checkFailure = QStringLiteral("offline");
             f.script.historyFailure = QStringLiteral("offline");
             f.script.artifacts = {f.artifactOf(release(QStringLiteral("0.3.87"), 94))};
         },
         openScreen},
        {QStringLiteral("updates_screen_delete"), AppPhase::Ready, screenScript,
         [](QQuickWindow &window, UpdateServices &updates, UpdateFixture &) {
             updates.openScreen();
             settleAndDraw();
             QMetaObject::invokeMethod(window.findChild<QObject *>(QStringLiteral("updatesScreenModel")), "requestDelete",
                                       Q_ARG(int, 0));
         }},
    };
}

// Writes the update pictures; returns how many, or -1 on failure.
int renderUpdateScenes(const QString &outDir, ScriptedController &controller, ShellViewModel &shell, WaiterApi &api)
{
    int written = 0;
    for (const QString locale : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        for (const UpdateScene &scene : updateScenes()) {
            UpdateFixture fixture;
            scene.script(fixture);
            // No automatic downloads (the screen shows the available update), window 02:00-05:00.
            const QJsonObject settings{{"auto_update_enabled", false}, {"update_window_start", "02:00"},
                                       {"update_window_end", "05:00"}};
            const bool automatic = !scene.name.startsWith(QLatin1String("updates_screen"));
            controller.update({.phase = scene.phase, .restaurant = demoRestaurant(), .locale = locale,
                               .updates = automatic ? QJsonObject() : settings});
            QQmlApplicationEngine engine;
            TaveloApplication::prepareEngine(engine, shell);
            ScreenServices::install(engine, controller, api);
            UpdateServices *updates = UpdateServices::install(engine, fixture.environment);
            engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
            auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                          : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
            if (!window)
                return -1;
            window->show();
            settleAndDraw();
            scene.act(*window, *updates, fixture);
            settleAndDraw();
            if (!save(window, QStringLiteral("%1/%2_%3.png").arg(outDir, scene.name, locale)))
                return -1;
            ++written;
            // Whatever the scene left waiting ends before the scripted services go away.
            fixture.guard.release();
            fixture.script.finishDownloads();
            settleAndDraw();
        }
    }
    return written;
}

#endif

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("page-renders");
    QDir().mkpath(outDir);

    MemorySecureStore store;
    SessionStore session(store);
    DemoWaiterApi api(AppConfig(QStringLiteral("http://127.0.0.1:9")), session);
    // The pages never reach the offline files; they still must not land in the user's documents.
    const QTemporaryDir documents;
    const FixedPaths paths(documents.path(), documents.path());
    OfflineStore offline(paths);
    const SystemClock clock;
    ScriptedController controller(session, api, offline, clock);
    ShellViewModel shell(controller, QStringLiteral("http://127.0.0.1:9"));
    QQmlApplicationEngine engine;
    TaveloApplication::prepareEngine(engine, shell);
    ScreenServices::install(engine, controller, api);
    engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        QTextStream(stderr) << "render_pages: the main view could not be created\n";
        return 1;
    }
    window->show();

    const QList<QPair<AppPhase, QString>> pages{{AppPhase::Loading, QStringLiteral("loading")},
                                                {AppPhase::Pairing, QStringLiteral("pairing")},
                                                {AppPhase::Login, QStringLiteral("login")},
                                                {AppPhase::Ready, QStringLiteral("home")}};
    int written = 0;
    for (const QString locale : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        for (const auto &[phase, name] : pages) {
            controller.update({.phase = phase, .restaurant = demoRestaurant(), .locale = locale});
            settleAndDraw();
            if (!save(window, QStringLiteral("%1/%2_%3.png").arg(outDir, name, locale)))
                return 1;
            ++written;
        }
    }
#ifdef TAVELO_RENDER_UPDATES
    const int updatePictures = renderUpdateScenes(outDir, controller, shell, api);
    if (updatePictures < 0) {
        QTextStream(stderr) << "render_pages: the update pictures could not be made\n";
        return 1;
    }
    written += updatePictures;
#endif
    QTextStream(stdout) << written << " pages written\n";
    return 0;
}
