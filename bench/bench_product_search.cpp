// The order screen's product search on a menu of 20,000 items in 40 categories with long
// French and Arabic names: the time of each keystroke's refilter (the view-model's filtering
// and the reset of the tiles' model), typed letter by letter, then erased.
// Usage: bench_product_search [rounds]   (default 20)
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "large_restaurant.h"
#include "state/app_controller.h"
#include "ui/order_view_model.h"
#include "ui/screen_services.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

// A controller whose state the benchmark sets directly.
class ScriptedController : public AppController
{
public:
    using AppController::AppController;
    using AppController::update;
};

struct Figures
{
    double median = 0;
    double p95 = 0;
    double max = 0;
    int count = 0;
};

Figures figuresOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    Figures figures;
    figures.count = int(values.size());
    if (values.isEmpty())
        return figures;
    figures.median = values.at(values.size() / 2);
    figures.p95 = values.at(std::min<qsizetype>(values.size() - 1, values.size() * 95 / 100));
    figures.max = values.last();
    return figures;
}

struct Session
{
    QList<double> first;   // the first letter: a scan of every name
    QList<double> typing;  // the following letters: the last answer narrowed
    QList<double> erasing; // back to the empty query: earlier answers found again
    int shownAtFull = 0;
};

// Types the query letter by letter on a screen just opened, then erases it.
void typeAndErase(OrderViewModel &order, const QString &query, Session &session)
{
    QElapsedTimer timer;
    for (qsizetype length = 1; length <= query.size(); ++length) {
        timer.start();
        order.setSearch(query.left(length));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        (length == 1 ? session.first : session.typing).append(ms);
    }
    session.shownAtFull = order.products()->rowCount();
    for (qsizetype length = query.size() - 1; length >= 0; --length) {
        timer.start();
        order.setSearch(query.left(length));
        session.erasing.append(double(timer.nsecsElapsed()) / 1e6);
    }
}

QString row(const QString &what, const Figures &figures)
{
    return QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
        .arg(what)
        .arg(figures.count)
        .arg(figures.median, 0, 'f', 2)
        .arg(figures.p95, 0, 'f', 2)
        .arg(figures.max, 0, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 200) : 20;
    QTextStream out(stdout);

    QTemporaryDir documents;
    FixedPaths paths(documents.path(), documents.path());
    MemorySecureStore store;
    SessionStore session(store);
    // Nothing is asked of the backend; its address is a loopback port where none listens.
    WaiterApi api(AppConfig(QStringLiteral("http://127.0.0.1:9")), session);
    OfflineStore offline(paths);
    const SystemClock clock;
    ScriptedController controller(session, api, offline, clock);
    ScreenServices services(controller, api, session);

    QList<WaiterMenu> menus;
    for (const QJsonValue value : largerestaurant::menus())
        menus.append(WaiterMenu::fromJson(value.toObject()));
    controller.update({.phase = AppPhase::Ready, .menus = menus});

    {
        // Typing at once, before the search index is built: the first keystroke builds it.
        OrderViewModel early;
        early.setServices(&services);
        early.start(QVariant(), QString());
        QElapsedTimer first;
        first.start();
        early.setSearch(QStringLiteral("t"));
        out << "first keystroke before the index is built: "
            << QString::number(double(first.nsecsElapsed()) / 1e6, 'f', 1) << " ms\n";
    }

    double openMs = 0;
    int listed = 0;
    const QList<QPair<QString, QString>> queries{
        {QStringLiteral("French"), QStringLiteral("tajine confit pruneaux")},
        {QStringLiteral("Arabic"), QStringLiteral(u"طاجين مصبر برقوق")},
        {QStringLiteral("number"), QStringLiteral("19999")},
    };
    out << "\n| keystrokes | count | median ms | p95 ms | max ms |\n|---|---|---|---|---|\n";
    for (const auto &[name, query] : queries) {
        Session session;
        for (int round = 0; round < rounds; ++round) {
            // A screen opened afresh each round, its search index built as the screen does it.
            OrderViewModel order;
            order.setServices(&services);
            QElapsedTimer opening;
            opening.start();
            order.start(QVariant(), QString());
            openMs = std::max(openMs, double(opening.nsecsElapsed()) / 1e6);
            listed = order.products()->rowCount();
            QEventLoop settle;
            QTimer::singleShot(OrderViewModel::kPrepareSearchDelay * 2, &settle, &QEventLoop::quit);
            settle.exec();
            typeAndErase(order, query, session);
        }
        const QString label = name + QStringLiteral(" \"") + query + QStringLiteral("\"");
        out << row(label + QStringLiteral(", first letter"), figuresOf(session.first));
        out << row(label + QStringLiteral(", further letters"), figuresOf(session.typing));
        out << row(label + QStringLiteral(", erasing"), figuresOf(session.erasing));
        out << row(label + QStringLiteral(", all"), figuresOf(session.first + session.typing + session.erasing));
        out << "  (tiles at the full query: " << session.shownAtFull << ")\n";
    }
    out << "\nitems listed when opened: " << listed << ", view-model ready in at most "
        << QString::number(openMs, 'f', 1) << " ms\n";
    return 0;
}
