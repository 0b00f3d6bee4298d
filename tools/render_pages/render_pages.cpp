// Writes a PNG of every page of the app shell, in French and in Arabic, for review, then the
// printing and settings pages (printing_pages.h).
// Usage: render_pages <out-dir>
#include "application.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "printing_pages.h"
#include "state/app_controller.h"
#include "ui/screen_services.h"
#include "ui/shell_view_model.h"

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
    ScreenServices *services = ScreenServices::install(engine, controller, api, session);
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
            // Let bindings settle and a frame render.
            for (int i = 0; i < 20; ++i)
                QTest::qWait(15);
            const QString path = QStringLiteral("%1/%2_%3.png").arg(outDir, name, locale);
            if (!window->grabWindow().save(path)) {
                QTextStream(stderr) << "render_pages: cannot write " << path << "\n";
                return 1;
            }
            ++written;
            QTextStream(stdout) << path << "\n";
        }
    }
    const int printing = renderPrintingPages(engine, *services, store, [&controller](const QString &locale) {
        controller.update({.phase = AppPhase::Ready, .restaurant = demoRestaurant(), .locale = locale});
    }, outDir);
    if (printing < 0)
        return 1;
    written += printing;
    QTextStream(stdout) << written << " pages written\n";
    return 0;
}
