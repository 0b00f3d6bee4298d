// Whole-process start-up of the screens on a large restaurant (300 tables, 20,000 items),
// timed from outside, against a bare Qt Quick Controls window started the same way.
//   bench_screens_start --write DIR   writes DIR/waiter_offline/bootstrap.json (the cached
//                                     document) and DIR/large_restaurant.json (a data file for
//                                     reference_backend --data)
//   bench_screens_start --bare        a Material window with one label; exits at its first frame
//   bench_screens_start --home DIR    the app shell, signed in, starting from the cached document
//                                     (its backend, 127.0.0.1:9, refuses); exits at the home
//                                     screen's first frame. The document's binary copy is made by
//                                     the first start that lives on after it (run --order once)
//   bench_screens_start --order DIR   as --home, then opens the order screen of table 1; prints
//                                     the milliseconds to its first frame, the resident memory and
//                                     the heap in use once it is shown, then exits
// Run it under QT_QPA_PLATFORM=offscreen (or a display) and time whole processes.
#include "application.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "large_restaurant.h"
#include "state/app_controller.h"
#include "ui/screen_services.h"
#include "ui/shell_view_model.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Resident memory of this process in KiB, from /proc (0 where there is none).
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The bytes the program holds on the heap (glibc's count; -1 elsewhere).
qint64 heapInUseKiB()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd) / 1024;
#else
    return -1;
#endif
}

int writeData(const QString &dir)
{
    QDir().mkpath(dir);
    const FixedPaths paths(dir, dir);
    OfflineStore offline(paths);
    QCoro::waitFor(offline.saveBootstrap(largerestaurant::bootstrap()));
    QFile seed(dir + QStringLiteral("/large_restaurant.json"));
    if (!seed.open(QIODevice::WriteOnly))
        return 1;
    seed.write(QJsonDocument(largerestaurant::backendSeed()).toJson(QJsonDocument::Compact));
    QTextStream(stdout) << "written under " << dir << "\n";
    return 0;
}

int bareWindow()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 1400; height: 900; visible: true
            Label { anchors.centerIn: parent; text: "Tavelo" }
        })");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    return QGuiApplication::exec();
}

int screens(const QString &dir, bool openOrder)
{
    MemorySecureStore store;
    store.setValue(SessionStore::kTerminalToken, QStringLiteral("bench-terminal"));
    store.setValue(SessionStore::kApiToken, QStringLiteral("bench-staff"));
    SessionStore session(store);
    using namespace std::chrono_literals;
    WaiterApi api(AppConfig(QStringLiteral("http://127.0.0.1:9")), session, WaiterApi::Timeouts{2000ms, 2000ms});
    const FixedPaths paths(dir, dir);
    OfflineStore offline(paths);
    const SystemClock clock;
    AppController controller(session, api, offline, clock);
    ShellViewModel shell(controller, QStringLiteral("http://127.0.0.1:9"));
    QQmlApplicationEngine engine;
    TaveloApplication::prepareEngine(engine, shell);
    ScreenServices::install(engine, controller, api, session);
    engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->show();

    QTextStream out(stdout);
    QElapsedTimer orderTimer;
    bool homeShown = false;
    bool orderAsked = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [&] {
        if (!homeShown) {
            if (shell.pageName() != QLatin1String("HomePage"))
                return;
            homeShown = true;
            if (!openOrder) {
                QCoreApplication::exit(0);
                return;
            }
            QObject *home = window->findChild<QObject *>(QStringLiteral("homePage"));
            orderAsked = true;
            orderTimer.start();
            QMetaObject::invokeMethod(home, "openOrder", Q_ARG(QVariant, QVariant(1)), Q_ARG(QVariant, QString()));
            window->update();
            return;
        }
        if (orderAsked) {
            orderAsked = false;
            out << "order screen first frame: " << QString::number(double(orderTimer.nsecsElapsed()) / 1e6, 'f', 1)
                << " ms\n";
            out.flush();
            // Once the page has slid in, the memory of the shown screen.
            QTimer::singleShot(800, qApp, [&] {
                out << "resident after opening: " << QString::number(double(residentKiB()) / 1024, 'f', 1) << " MiB\n";
                out << "heap in use after opening: " << QString::number(double(heapInUseKiB()) / 1024, 'f', 1)
                    << " MiB\n";
                QCoreApplication::exit(0);
            });
        }
    });
    controller.start();
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == QLatin1String("--write") && !dir.isEmpty())
        return writeData(dir);
    if (mode == QLatin1String("--bare"))
        return bareWindow();
    if ((mode == QLatin1String("--home") || mode == QLatin1String("--order")) && !dir.isEmpty())
        return screens(dir, mode == QLatin1String("--order"));
    QTextStream(stderr) << "usage: bench_screens_start --write DIR | --bare | --home DIR | --order DIR\n";
    return 2;
}
