#include "state/bootstrap_loader.h"

#include "core/memory_release.h"
#include "core/offline_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_read.h"
#include "state/queued_order.h"

#include <QJsonArray>
#include <QTimer>

#include <chrono>
#include <exception>

namespace {

// From applying a bootstrap document to handing the memory it freed back to the system.
constexpr std::chrono::milliseconds kBootstrapReleaseMemoryDelay{250};

// The object under `key`: absent or null gives an empty object, another type fails the read.
QJsonObject bootstrapObjectAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw JsonFormatException(key, QStringLiteral("expected an object"));
    return value.toObject();
}

std::optional<QString> bootstrapNonBlankText(const QJsonValue &value)
{
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return value.toString();
    return std::nullopt;
}

} // namespace

BootstrapLoader::BootstrapLoader(StateOwner &owner, SessionStore &session, WaiterApi &api, OfflineStore &offline,
                                 Hooks hooks)
    : m_owner(owner), m_session(session), m_api(api), m_offline(offline), m_hooks(std::move(hooks))
{ }

QCoro::Task<> BootstrapLoader::load()
{
    const quint64 generation = m_owner.sessionGeneration();
    // The backend learns of the queued orders before it describes the floor plan; a start
    // whose staff member is not known yet (a session of an earlier version) sends them after.
    const bool staffKnown = m_owner.staffId().has_value();
    if (staffKnown) {
        co_await m_hooks.flushOwnOrders();
        m_owner.ensureSession(generation);
    }
    const QJsonObject document = co_await m_api.bootstrap();
    m_owner.ensureSession(generation);
    const std::optional<BootstrapCopy::Source> copyToMake = co_await m_offline.saveBootstrap(document);
    m_owner.ensureSession(generation);
    co_await apply(document, true);
    if (!staffKnown) {
        co_await m_hooks.flushOwnOrders();
        m_owner.ensureSession(generation);
    }
    if (copyToMake) {
        // A start without the backend then reads the menus from the copy instead of parsing
        // the document; made from the records just applied.
        const OfflineStore::CachedBootstrap made{document, m_owner.state().menus, copyToMake};
        co_await m_offline.saveBootstrapCopy(made);
    }
}

QCoro::Task<bool> BootstrapLoader::loadCached()
{
    const std::optional<OfflineStore::CachedBootstrap> cached = co_await m_offline.loadBootstrapForStart();
    if (!cached)
        co_return false;
    // A stored copy that cannot be applied counts as none: start-up goes on without it.
    bool applied = false;
    try {
        const QJsonObject document = cached->document;
        const std::optional<QList<WaiterMenu>> menus = cached->menus;
        co_await apply(document, false, menus);
        applied = true;
    } catch (const std::exception &) { }
    if (applied) {
        // The copy for the next start, made while this one shows its first screen.
        const OfflineStore::CachedBootstrap read = *cached;
        co_await m_offline.saveBootstrapCopy(read);
    }
    co_return applied;
}

QCoro::Task<> BootstrapLoader::apply(QJsonObject document, bool online, std::optional<QList<WaiterMenu>> readMenus)
{
    const quint64 generation = m_owner.sessionGeneration();
    const WaiterProfile waiter = JsonRead::nested(QStringLiteral("waiter"), [&document] {
        return WaiterProfile::fromJson(bootstrapObjectAt(document, QStringLiteral("waiter")));
    });
    const RestaurantInfo restaurant = JsonRead::nested(QStringLiteral("client"), [&document] {
        return RestaurantInfo::fromJson(bootstrapObjectAt(document, QStringLiteral("client")));
    });
    const QList<WaiterTable> tables = JsonRead::records<WaiterTable>(document, QStringLiteral("tables"));
    QList<WaiterMenu> menus;
    if (readMenus)
        menus = std::move(*readMenus);
    else
        menus = JsonRead::records<WaiterMenu>(document, QStringLiteral("menus"));

    const QJsonObject printer = bootstrapObjectAt(document, QStringLiteral("printer"));
    QList<QJsonObject> printers;
    const QJsonArray printerArray = JsonRead::array(printer, QStringLiteral("printers"));
    for (qsizetype i = 0; i < printerArray.size(); ++i)
        printers.append(JsonRead::elementObject(printerArray.at(i), QStringLiteral("printer.printers[%1]").arg(i)));
    co_await m_session.setServerPrinters(printers);
    m_owner.ensureSession(generation);

    const QJsonObject updates = bootstrapObjectAt(document, QStringLiteral("updates"));
    const QJsonObject settings = bootstrapObjectAt(document, QStringLiteral("settings"));
    const QString ticketMode = settings.value(QStringLiteral("ticket_number_mode")).toString() == QLatin1String("local")
        ? QStringLiteral("local")
        : QStringLiteral("server");
    const bool orderSentConfirmation =
        settings.value(QStringLiteral("waiter_show_order_sent_confirmation")) == QJsonValue(true);
    const bool confirmCartLeave = settings.value(QStringLiteral("waiter_confirm_cart_leave")) == QJsonValue(true);
    co_await m_session.setTicketNumberMode(ticketMode);
    m_owner.ensureSession(generation);

    // The printer defaults: `printer`'s own, else those of the first printer that names a host.
    std::optional<QString> host = bootstrapNonBlankText(printer.value(QStringLiteral("host")));
    std::optional<int> port = JsonRead::optionalInt32(printer, QStringLiteral("port"));
    std::optional<int> width = JsonRead::optionalInt32(printer, QStringLiteral("width"));
    if (!host && !printers.isEmpty()) {
        QJsonObject chosen = printers.first();
        for (const QJsonObject &candidate : printers) {
            if (bootstrapNonBlankText(candidate.value(QStringLiteral("host")))) {
                chosen = candidate;
                break;
            }
        }
        const QJsonValue chosenHost = chosen.value(QStringLiteral("host"));
        host = chosenHost.isString() ? std::optional<QString>(chosenHost.toString()) : std::nullopt;
        if (const auto chosenPort = JsonRead::optionalInt32(chosen, QStringLiteral("port")))
            port = chosenPort;
        if (const auto chosenWidth = JsonRead::optionalInt32(chosen, QStringLiteral("width")))
            width = chosenWidth;
    }
    co_await m_session.setServerPrinterDefaults(host, port, width);
    m_owner.ensureSession(generation);
    co_await m_session.setWaiterName(waiter.name);
    m_owner.ensureSession(generation);
    co_await m_session.setClientName(restaurant.name);
    m_owner.ensureSession(generation);
    const std::optional<bool> imagesOverride = co_await m_session.showProductImagesOverride();
    const bool showImages = imagesOverride.value_or(restaurant.showProductImages);
    // The orders this staff member queued show on the floor plan.
    const bool staffChanged = co_await m_hooks.adoptStaff(waiter.id);
    if (staffChanged)
        m_owner.ensureSession(generation);
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    m_owner.ensureSession(generation);
    const QList<WaiterTable> shownTables = QueuedOrder::withPendingOrders(tables, pending, m_owner.staffId());
    const std::optional<qint64> staffId = waiter.id;

    m_owner.update({.phase = AppPhase::Ready,
                    .waiter = waiter,
                    .restaurant = restaurant,
                    .tables = shownTables,
                    .menus = menus,
                    .showProductImages = showImages,
                    .waiterShowOrderSentConfirmation = orderSentConfirmation,
                    .waiterConfirmCartLeave = confirmCartLeave,
                    .ticketNumberMode = ticketMode,
                    .online = online,
                    .busy = false,
                    .pendingCount = QueuedOrder::countOf(pending, staffId),
                    .updates = updates,
                    .clearError = true});
    // Once the callers have let go of the document and the screens have been rebuilt on the
    // new state: the heap hands back what that freed (with a large menu, about 20 MiB),
    // rather than keeping it.
    QTimer::singleShot(kBootstrapReleaseMemoryDelay, &m_timerContext, [] { releaseFreedMemory(); });
}

QCoro::Task<> BootstrapLoader::refresh()
{
    if (m_owner.state().phase != AppPhase::Ready || m_owner.state().busy)
        co_return;
    const quint64 generation = m_owner.sessionGeneration();
    m_owner.update({.busy = true, .clearError = true});
    std::optional<ApiException> failure;
    std::optional<QString> otherFailure;
    try {
        co_await m_hooks.loadBootstrap();
    } catch (const SessionEnded &) {
        // Dropped below.
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Left unhandled, a malformed document or a full disk would keep the screen busy.
        otherFailure = m_owner.failureMessage(error);
    }
    if (!m_owner.isCurrent(generation))
        co_return;
    if (failure && failure->statusCode() == 401) {
        co_await m_hooks.unauthorized(*failure);
    } else if (failure) {
        m_owner.update({.online = false, .busy = false, .error = failure->message()});
    } else if (otherFailure) {
        m_owner.update({.busy = false, .error = otherFailure});
    }
}

QCoro::Task<> BootstrapLoader::refreshTables()
{
    if (m_owner.state().phase != AppPhase::Ready)
        co_return;
    const quint64 generation = m_owner.sessionGeneration();
    const bool wasOffline = !m_owner.state().online;
    std::optional<ApiException> failure;
    QJsonObject answer;
    try {
        answer = co_await m_api.tables();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!m_owner.isCurrent(generation))
        co_return;
    if (failure && failure->statusCode() == 401) {
        co_await m_hooks.unauthorized(*failure);
        co_return;
    }
    if (failure) {
        m_owner.update({.online = false, .busy = false});
        co_return;
    }
    const QList<WaiterTable> tables = JsonRead::records<WaiterTable>(answer, QStringLiteral("tables"));
    const QJsonObject settings = answer.value(QLatin1String("settings")).toObject();
    const QJsonValue orderSentConfirmation = settings.value(QLatin1String("waiter_show_order_sent_confirmation"));
    const QJsonValue confirmCartLeave = settings.value(QLatin1String("waiter_confirm_cart_leave"));
    AppStateChanges changes{.tables = tables, .online = true, .busy = false, .clearError = true};
    if (orderSentConfirmation.isBool())
        changes.waiterShowOrderSentConfirmation = orderSentConfirmation.toBool();
    if (confirmCartLeave.isBool())
        changes.waiterConfirmCartLeave = confirmCartLeave.toBool();
    m_owner.update(changes);
    if (wasOffline) {
        // Nobody waits for it: the screens go on while the queue is sent.
        QCoro::Task<> synchronisation = syncAfterReconnect();
        Q_UNUSED(synchronisation);
    }
}

QCoro::Task<> BootstrapLoader::syncAfterReconnect()
{
    const quint64 generation = m_owner.sessionGeneration();
    // Every failure is dropped: the next poll that finds the terminal offline tries again.
    try {
        co_await m_hooks.flushOwnOrders();
    } catch (const std::exception &) { }
    if (m_owner.isCurrent(generation)) {
        try {
            co_await m_hooks.loadBootstrap();
        } catch (const SessionEnded &) {
        } catch (const std::exception &) { }
    }
    m_hooks.synchronised();
}
