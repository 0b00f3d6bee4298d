#include "state/app_controller.h"

#include "core/answer_within.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "core/memory_release.h"
#include "core/offline_store.h"
#include "core/secure_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_read.h"
#include "state/queued_order.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>

using namespace QueuedOrder;

namespace {

// From applying a bootstrap document to handing the memory it freed back to the system.
constexpr std::chrono::milliseconds kReleaseMemoryDelay{250};

// The object under `key`: absent or null gives an empty object, another type fails the read.
QJsonObject objectAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw JsonFormatException(key, QStringLiteral("expected an object"));
    return value.toObject();
}

std::optional<QString> nonBlankText(const QJsonValue &value)
{
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return value.toString();
    return std::nullopt;
}

// A terminal on which nobody is signed in: no floor plan, menus, staff member or restaurant, no
// message left over, and nothing running (what ran belonged to the ended session and is dropped).
AppStateChanges signedOut(AppPhase phase)
{
    return {.phase = phase,
            .tables = QList<WaiterTable>{},
            .menus = QList<WaiterMenu>{},
            .busy = false,
            .pendingCount = 0, // the orders kept are no one's until their staff member is back
            .clearWaiter = true,
            .clearRestaurant = true,
            .clearError = true,
            .clearNotice = true};
}

bool isNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

std::optional<qint64> profileId(const AppState &state)
{
    if (!state.waiter)
        return std::nullopt;
    return state.waiter->id;
}

QJsonArray arrayOf(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &object : objects)
        array.append(object);
    return array;
}

std::optional<QString> tableNameOf(const QList<WaiterTable> &tables, const std::optional<qint64> &tableId)
{
    if (!tableId)
        return std::nullopt;
    for (const WaiterTable &table : tables) {
        if (table.id == *tableId)
            return table.name;
    }
    return std::nullopt;
}

QList<WaiterOrder> ordersFrom(const QJsonArray &answer)
{
    QList<WaiterOrder> orders;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        const QString path = QStringLiteral("orders[%1]").arg(i);
        const QJsonObject element = JsonRead::elementObject(answer.at(i), path);
        orders.append(JsonRead::nested(path, [&element] { return WaiterOrder::fromJson(element); }));
    }
    return orders;
}

ApiException unreachable()
{
    return ApiException(QString::fromUtf8(ApiException::kUnreachableMessage));
}

// Deferred removals of sent orders are written at least this often while a flush runs, and never
// in more than a twentieth of its time: a crash sends again at most the orders of that interval.
constexpr qint64 kCommitIntervalMs = 1000;
constexpr qint64 kCommitCostShare = 20;

} // namespace

AppController::AppController(SessionStore &session, WaiterApi &api, OfflineStore &offline, const Clock &clock,
                             QObject *parent)
    : QObject(parent), m_session(session), m_api(api), m_offline(offline), m_clock(clock)
{
    m_api.setLanguage(m_state.locale);
}

void AppController::update(const AppStateChanges &changes)
{
    const QString locale = m_state.locale;
    m_state = m_state.copyWith(changes);
    if (m_state.locale != locale)
        m_api.setLanguage(m_state.locale);
    emit stateChanged();
}

void AppController::ensureSession(quint64 generation) const
{
    if (!isCurrent(generation))
        throw SessionEnded{};
}

QString AppController::failureMessage(const std::exception &error) const
{
    // The files' and the secure store's own texts are technical and in English.
    if (dynamic_cast<const SecureStoreException *>(&error) || dynamic_cast<const DurableFileException *>(&error))
        return m_state.strings().storageError();
    return QString::fromUtf8(kInvalidBootstrap);
}

void AppController::start()
{
    // Nobody awaits start-up: a failure that escapes it must still leave a usable screen.
    [](AppController *self) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await self->_init();
        } catch (const std::exception &error) {
            failure = self->failureMessage(error);
        }
        if (failure && self->m_state.phase == AppPhase::Loading)
            self->update({.phase = AppPhase::Login, .error = failure});
    }(this);
}

QCoro::Task<> AppController::_init()
{
    const quint64 generation = m_sessionGeneration;
    const QString locale = co_await m_session.locale();
    const auto terminalToken = co_await m_session.terminalToken();
    if (!isCurrent(generation))
        co_return;
    if (!isNonEmpty(terminalToken)) {
        update({.phase = AppPhase::Pairing, .locale = locale});
        co_return;
    }
    const auto apiToken = co_await m_session.apiToken();
    if (!isCurrent(generation))
        co_return;
    if (!isNonEmpty(apiToken)) {
        update({.phase = AppPhase::Login, .locale = locale});
        co_return;
    }
    // Whose queued orders the start-up may send before the document names the staff member.
    m_staffId = co_await m_session.staffId();
    if (!isCurrent(generation))
        co_return;
    update({.phase = AppPhase::Loading, .locale = locale});

    std::optional<ApiException> failure;
    std::optional<QString> unusableAnswer;
    try {
        co_await _loadBootstrap();
        co_return;
    } catch (const SessionEnded &) {
        // Dropped below: whatever ended the session has set the screen.
    } catch (const ApiException &error) {
        failure = error;
    } catch (const JsonFormatException &) {
        unusableAnswer = QString::fromUtf8(kInvalidBootstrap);
    }
    if (!isCurrent(generation))
        co_return;
    if (failure && failure->statusCode() == 401) {
        co_await _handleUnauthorized(*failure);
        co_return;
    }
    bool cached = false;
    try {
        cached = co_await _loadCachedBootstrap();
    } catch (const SessionEnded &) {
        // Dropped below.
    }
    if (cached || !isCurrent(generation))
        co_return;
    const QString message = failure ? failure->message() : *unusableAnswer;
    update({.phase = AppPhase::Login, .online = false, .error = message});
}

QCoro::Task<> AppController::login(std::optional<QString> pin, std::optional<QString> email,
                                   std::optional<QString> password)
{
    const quint64 generation = m_sessionGeneration;
    update({.busy = true, .clearError = true, .clearNotice = true});
    std::optional<ApiException> failure;
    std::optional<QString> otherFailure;
    try {
        const QJsonObject answer = co_await m_api.login(email, password, pin);
        ensureSession(generation);
        const QString token = answer.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            throw ApiException(QString::fromUtf8(kInvalidLoginAnswer));
        co_await m_session.setApiToken(token);
        ensureSession(generation);
        const QJsonObject waiter = answer.value(QStringLiteral("waiter")).toObject();
        // The orders this person queued, and only those, go out under this session.
        m_staffId = integerAt(waiter, QStringLiteral("id"));
        co_await m_session.setStaffId(m_staffId);
        ensureSession(generation);
        const QString waiterName = waiter.value(QStringLiteral("name")).toString();
        co_await m_session.setWaiterName(waiterName);
        ensureSession(generation);
        const QString clientName =
            answer.value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString();
        co_await m_session.setClientName(clientName);
        ensureSession(generation);
        update({.online = true, .busy = false});
        co_await _loadBootstrap();
    } catch (const SessionEnded &) {
        // Dropped below: whatever ended the session (a change of terminal) has set the screen.
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Left unhandled, a malformed document would keep the sign-in button disabled.
        otherFailure = failureMessage(error);
    }
    if (!isCurrent(generation))
        co_return;
    if (failure) {
        AppStateChanges changes{.busy = false, .error = failure->message()};
        if (!failure->statusCode())
            changes.online = false;
        update(changes);
    } else if (otherFailure) {
        update({.busy = false, .error = otherFailure});
    }
}

QCoro::Task<> AppController::logout()
{
    endSession();
    const quint64 generation = m_sessionGeneration;
    co_await m_api.logout();
    // Another sign-out or a change of terminal ran meanwhile and has done the local part.
    if (!isCurrent(generation))
        co_return;
    // What started while the backend heard of it belongs to the session that ends now.
    const bool signedOutHere = co_await signOutLocally();
    if (signedOutHere)
        update(signedOut(AppPhase::Login));
}

QCoro::Task<bool> AppController::signOutLocally()
{
    endSession();
    const quint64 generation = m_sessionGeneration;
    // The orders still queued stay, marked with whoever took them: sent after that person's
    // next sign-in, or by a manager.
    m_staffId.reset();
    co_await m_session.clearStaff();
    co_return isCurrent(generation);
}

QCoro::Task<> AppController::closeSession()
{
    const quint64 generation = m_sessionGeneration;
    update({.busy = true, .clearError = true, .clearNotice = true});
    std::optional<ApiException> failure;
    try {
        co_await m_api.closeSession();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!isCurrent(generation))
        co_return;
    if (failure) {
        if (failure->statusCode() == 401)
            co_await _handleUnauthorized(*failure);
        else
            update({.busy = false, .error = failure->message()});
        co_return;
    }
    const bool signedOutHere = co_await signOutLocally();
    if (!signedOutHere)
        co_return;
    const QString notice = m_state.strings().sessionClosed();
    AppStateChanges changes = signedOut(AppPhase::Login);
    changes.notice = notice;
    changes.clearError = false;
    changes.clearNotice = false;
    update(changes);
}

QCoro::Task<> AppController::changeTerminal()
{
    endSession();
    const quint64 generation = m_sessionGeneration;
    co_await m_session.clearAll();
    if (!isCurrent(generation))
        co_return;
    update(signedOut(AppPhase::Pairing));
}

QCoro::Task<> AppController::terminalPaired(std::optional<QString> clientName, QString terminalToken,
                                            std::optional<QString> terminalUuid)
{
    co_await m_session.setTerminalToken(terminalToken);
    co_await m_session.setClientName(clientName);
    co_await m_session.setTerminalUuid(terminalUuid);
    update({.phase = AppPhase::Login});
}

QCoro::Task<> AppController::setLocale(QString code)
{
    co_await m_session.setLocale(code);
    update({.locale = code});
}

QCoro::Task<> AppController::setShowProductImages(bool value)
{
    co_await m_session.setShowProductImagesOverride(value);
    update({.showProductImages = value});
}

QCoro::Task<> AppController::setTicketNumberMode(QString mode)
{
    const quint64 generation = m_sessionGeneration;
    const QString effective = co_await m_api.updateTicketNumberMode(mode);
    if (!isCurrent(generation))
        co_return;
    co_await m_session.setTicketNumberMode(effective);
    if (!isCurrent(generation))
        co_return;
    update({.ticketNumberMode = effective});
}

QCoro::Task<> AppController::_handleUnauthorized(ApiException error)
{
    endSession();
    const quint64 generation = m_sessionGeneration;
    const QString code = error.code().value_or(QString());
    if (code == QLatin1String("terminal_unpaired") || code == QLatin1String("missing_terminal_token")) {
        co_await m_session.clearAll();
        if (isCurrent(generation))
            update(signedOut(AppPhase::Pairing));
        co_return;
    }
    m_staffId.reset();
    co_await m_session.clearStaff();
    if (!isCurrent(generation))
        co_return;
    // Only the staff member is rejected: the restaurant stays, so the login page still names it.
    AppStateChanges changes = signedOut(AppPhase::Login);
    changes.online = false;
    changes.clearRestaurant = false;
    changes.clearNotice = false;
    if (code == QLatin1String("session_closed"))
        changes.notice = m_state.strings().sessionClosed();
    update(changes);
}

QCoro::Task<> AppController::_loadBootstrap()
{
    const quint64 generation = m_sessionGeneration;
    // The backend learns of the queued orders before it describes the floor plan; a start
    // whose staff member is not known yet (a session of an earlier version) sends them after.
    const bool staffKnown = _staffId().has_value();
    if (staffKnown) {
        co_await _flushPendingOrders();
        ensureSession(generation);
    }
    const QJsonObject document = co_await m_api.bootstrap();
    ensureSession(generation);
    const std::optional<BootstrapCopy::Source> copyToMake = co_await m_offline.saveBootstrap(document);
    ensureSession(generation);
    co_await _applyBootstrap(document, true);
    if (!staffKnown) {
        co_await _flushPendingOrders();
        ensureSession(generation);
    }
    if (copyToMake) {
        // A start without the backend then reads the menus from the copy instead of parsing
        // the document; made from the records just applied.
        const OfflineStore::CachedBootstrap made{document, m_state.menus, copyToMake};
        co_await m_offline.saveBootstrapCopy(made);
    }
}

QCoro::Task<bool> AppController::_loadCachedBootstrap()
{
    const std::optional<OfflineStore::CachedBootstrap> cached = co_await m_offline.loadBootstrapForStart();
    if (!cached)
        co_return false;
    // A stored copy that cannot be applied counts as none: start-up goes on without it.
    bool applied = false;
    try {
        const QJsonObject document = cached->document;
        const std::optional<QList<WaiterMenu>> menus = cached->menus;
        co_await _applyBootstrap(document, false, menus);
        applied = true;
    } catch (const std::exception &) {
    }
    if (applied) {
        // The copy for the next start, made while this one shows its first screen.
        const OfflineStore::CachedBootstrap read = *cached;
        co_await m_offline.saveBootstrapCopy(read);
    }
    co_return applied;
}

QCoro::Task<> AppController::_applyBootstrap(QJsonObject document, bool online,
                                             std::optional<QList<WaiterMenu>> readMenus)
{
    const quint64 generation = m_sessionGeneration;
    const WaiterProfile waiter = JsonRead::nested(QStringLiteral("waiter"), [&document] {
        return WaiterProfile::fromJson(objectAt(document, QStringLiteral("waiter")));
    });
    const RestaurantInfo restaurant = JsonRead::nested(QStringLiteral("client"), [&document] {
        return RestaurantInfo::fromJson(objectAt(document, QStringLiteral("client")));
    });
    const QList<WaiterTable> tables = JsonRead::records<WaiterTable>(document, QStringLiteral("tables"));
    QList<WaiterMenu> menus;
    if (readMenus)
        menus = std::move(*readMenus);
    else
        menus = JsonRead::records<WaiterMenu>(document, QStringLiteral("menus"));

    const QJsonObject printer = objectAt(document, QStringLiteral("printer"));
    QList<QJsonObject> printers;
    const QJsonArray printerArray = JsonRead::array(printer, QStringLiteral("printers"));
    for (qsizetype i = 0; i < printerArray.size(); ++i)
        printers.append(JsonRead::elementObject(printerArray.at(i), QStringLiteral("printer.printers[%1]").arg(i)));
    co_await m_session.setServerPrinters(printers);
    ensureSession(generation);

    const QJsonObject updates = objectAt(document, QStringLiteral("updates"));
    const QJsonObject settings = objectAt(document, QStringLiteral("settings"));
    const QString ticketMode = settings.value(QStringLiteral("ticket_number_mode")).toString() == QLatin1String("local")
                                   ? QStringLiteral("local")
                                   : QStringLiteral("server");
    const bool orderSentConfirmation =
        settings.value(QStringLiteral("waiter_show_order_sent_confirmation")) == QJsonValue(true);
    const bool confirmCartLeave = settings.value(QStringLiteral("waiter_confirm_cart_leave")) == QJsonValue(true);
    co_await m_session.setTicketNumberMode(ticketMode);
    ensureSession(generation);

    // The printer defaults: `printer`'s own, else those of the first printer that names a host.
    std::optional<QString> host = nonBlankText(printer.value(QStringLiteral("host")));
    std::optional<int> port = JsonRead::optionalInt32(printer, QStringLiteral("port"));
    std::optional<int> width = JsonRead::optionalInt32(printer, QStringLiteral("width"));
    if (!host && !printers.isEmpty()) {
        QJsonObject chosen = printers.first();
        for (const QJsonObject &candidate : printers) {
            if (nonBlankText(candidate.value(QStringLiteral("host")))) {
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
    ensureSession(generation);
    co_await m_session.setWaiterName(waiter.name);
    ensureSession(generation);
    co_await m_session.setClientName(restaurant.name);
    ensureSession(generation);
    const std::optional<bool> imagesOverride = co_await m_session.showProductImagesOverride();
    const bool showImages = imagesOverride.value_or(restaurant.showProductImages);
    // The orders this staff member queued show on the floor plan.
    if (m_staffId != waiter.id) {
        m_staffId = waiter.id;
        co_await m_session.setStaffId(m_staffId);
        ensureSession(generation);
    }
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    ensureSession(generation);
    const QList<WaiterTable> shownTables = _withPendingOrders(tables, pending);

    update({.phase = AppPhase::Ready,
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
            .pendingCount = countOf(pending, m_staffId),
            .updates = updates,
            .clearError = true});
    // Once the callers have let go of the document and the screens have been rebuilt on the
    // new state: the heap hands back what that freed (with a large menu, about 20 MiB),
    // rather than keeping it.
    QTimer::singleShot(kReleaseMemoryDelay, this, [] { releaseFreedMemory(); });
}

// ---- Refresh and polling ----

QCoro::Task<> AppController::refresh()
{
    if (m_state.phase != AppPhase::Ready || m_state.busy)
        co_return;
    const quint64 generation = m_sessionGeneration;
    update({.busy = true, .clearError = true});
    std::optional<ApiException> failure;
    std::optional<QString> otherFailure;
    try {
        co_await _loadBootstrap();
    } catch (const SessionEnded &) {
        // Dropped below.
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Left unhandled, a malformed document or a full disk would keep the screen busy.
        otherFailure = failureMessage(error);
    }
    if (!isCurrent(generation))
        co_return;
    if (failure && failure->statusCode() == 401) {
        co_await _handleUnauthorized(*failure);
    } else if (failure) {
        update({.online = false, .busy = false, .error = failure->message()});
    } else if (otherFailure) {
        update({.busy = false, .error = otherFailure});
    }
}

QCoro::Task<> AppController::refreshTables()
{
    if (m_state.phase != AppPhase::Ready)
        co_return;
    const quint64 generation = m_sessionGeneration;
    const bool wasOffline = !m_state.online;
    std::optional<ApiException> failure;
    QJsonObject answer;
    try {
        answer = co_await m_api.tables();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!isCurrent(generation))
        co_return;
    if (failure && failure->statusCode() == 401) {
        co_await _handleUnauthorized(*failure);
        co_return;
    }
    if (failure) {
        update({.online = false, .busy = false});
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
    update(changes);
    if (wasOffline) {
        // Nobody waits for it: the screens go on while the queue is sent.
        QCoro::Task<> synchronisation = _syncAfterReconnect();
        Q_UNUSED(synchronisation);
    }
}

QCoro::Task<> AppController::afterOrderSent()
{
    co_await refreshTables();
}

QCoro::Task<> AppController::_syncAfterReconnect()
{
    const quint64 generation = m_sessionGeneration;
    // Every failure is dropped: the next poll that finds the terminal offline tries again.
    try {
        co_await _flushPendingOrders();
    } catch (const std::exception &) {
    }
    if (isCurrent(generation)) {
        try {
            co_await _loadBootstrap();
        } catch (const SessionEnded &) {
        } catch (const std::exception &) {
        }
    }
    emit reconnectionSynchronised();
}

// ---- Orders and the offline queue ----

QString AppController::_uuidV4()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<quint8>(words[i / 4] >> (8 * (i % 4)));
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant
    const QString hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

qint64 AppController::_nextLocalId()
{
    // The clock counts milliseconds: two orders within one would otherwise share an id.
    const qint64 fromClock = -m_clock.now().toMSecsSinceEpoch() * 1000;
    m_lastLocalId = m_lastLocalId == 0 ? fromClock : std::min(fromClock, m_lastLocalId - 1);
    return m_lastLocalId;
}

QCoro::Task<WaiterOrder> AppController::sendOrder(QList<QJsonObject> items, QString note,
                                                  QString preparationPrintMode, std::optional<QString> serviceMode,
                                                  std::optional<qint64> tableId)
{
    const quint64 generation = m_sessionGeneration;
    const QString reference = co_await m_session.nextLocalReference();
    const QString clientUuid = _uuidV4();
    // Nothing is sent or queued for a session that ended meanwhile (its screen is gone).
    if (!isCurrent(generation))
        throw unreachable();
    std::optional<ApiException> failure;
    if (m_state.online) {
        const QJsonArray itemArray = arrayOf(items);
        const QDateTime now = m_clock.now();
        const QString mode = serviceMode.value_or(QString());
        // The waiter waits for the backend a moment at most; past it the order is queued and
        // printed here, and an answer that comes later settles the queue entry.
        const QPointer<AppController> self(this);
        const auto lateAnswer = [self, clientUuid](QJsonObject order) {
            if (self)
                self->_settleLateOrder(clientUuid, order);
        };
        try {
            QCoro::Task<QJsonObject> call = m_api.createOrder(clientUuid, itemArray, reference, note, now,
                                                              preparationPrintMode, mode, tableId);
            const std::optional<QJsonObject> answer =
                co_await answerWithin(std::move(call), m_answerBound, lateAnswer);
            if (answer)
                co_return WaiterOrder::fromJson(*answer);
            m_lateOrders.insert(clientUuid, LateOrder{});
            failure = unreachable();
        } catch (const ApiException &error) {
            failure = error;
        }
        if (!isCurrent(generation))
            throw *failure;
        if (failure->statusCode() == 401)
            co_await _handleUnauthorized(*failure);
        if (failure->statusCode())
            throw *failure;
    }
    // Offline, or no answer: the order may or may not have arrived; the same client uuid lets
    // the backend recognise it when the queue sends it again.
    bool ended = false;
    WaiterOrder local;
    try {
        local = co_await _createOfflineOrder(items, note, preparationPrintMode, serviceMode, tableId, clientUuid,
                                             reference);
    } catch (const SessionEnded &) {
        ended = true;
    }
    // An answer that came while the order was being queued settles the entry now.
    if (const auto late = m_lateOrders.find(clientUuid); late != m_lateOrders.end()) {
        const std::optional<QJsonObject> answer = late->answer;
        if (answer) {
            m_lateOrders.erase(late);
            co_await _settleQueuedOrder(clientUuid, *answer);
        } else {
            late->queued = true;
        }
    }
    if (ended)
        throw failure.value_or(unreachable());
    co_return local;
}

void AppController::_settleLateOrder(QString clientUuid, QJsonObject order)
{
    const auto late = m_lateOrders.find(clientUuid);
    if (late == m_lateOrders.end())
        return;
    if (!late->queued) {
        late->answer = order; // the order is still being queued: settled once it is
        return;
    }
    m_lateOrders.erase(late);
    // Nobody waits for it: a failure leaves the entry queued, and the next flush sends it (the
    // backend recognises it by its client uuid).
    [](QPointer<AppController> self, QString uuid, QJsonObject answer) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->_settleQueuedOrder(uuid, answer);
        } catch (const std::exception &) {
        }
    }(this, clientUuid, order);
}

QCoro::Task<> AppController::_settleQueuedOrder(QString clientUuid, QJsonObject order)
{
    const std::optional<qint64> serverId = integerAt(order, QStringLiteral("id"));
    if (!serverId)
        co_return; // an answer without an id settles nothing: the flush sends the entry again
    const quint64 generation = m_sessionGeneration;
    m_sentOrders.insert(clientUuid, *serverId);
    const QJsonObject created{{kServerId, *serverId}};
    const bool queued = co_await m_offline.updatePendingOrder(clientUuid, created);
    if (!queued)
        co_return; // a flush sent it meanwhile
    // A payment recorded while it waited keeps it queued, now with its server id: the next
    // flush pays it without creating it again.
    OfflineStore::EntryTest paid = [](const QJsonObject &entry) { return hasValue(entry, kPaymentMethod); };
    co_await m_offline.removePendingOrderUnless(clientUuid, paid);
    const QStringList settled{clientUuid};
    co_await m_offline.recordSentFromQueue(settled);
    if (!isCurrent(generation))
        co_return;
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    if (isCurrent(generation))
        update({.pendingCount = countOf(pending, _staffId())});
}

QList<OrderLine> AppController::_priceLines(const QList<QJsonObject> &items) const
{
    QList<OrderLine> lines;
    for (const QJsonObject &item : items) {
        const std::optional<qint64> itemId = integerAt(item, QStringLiteral("item_id"));
        const int quantity = countAt(item, QStringLiteral("quantity")).value_or(1);
        std::optional<WaiterItem> menuItem;
        for (const WaiterMenu &menu : m_state.menus) {
            for (const WaiterCategory &category : menu.categories) {
                for (const WaiterItem &candidate : category.items) {
                    if (!menuItem && itemId && candidate.id == *itemId)
                        menuItem = candidate;
                }
            }
        }
        double unitPrice = menuItem ? menuItem->price.value_or(0) : 0;
        OrderLine line;
        const QJsonArray optionIds = item.value(QStringLiteral("options")).toArray();
        for (const QJsonValue &optionValue : optionIds) {
            const std::optional<qint64> optionId = JsonRead::integerOrNothing(optionValue);
            if (!optionId)
                continue;
            for (const WaiterMenu &menu : m_state.menus) {
                const std::optional<MenuOption> option = menu.option(*optionId);
                if (option) {
                    line.options.append(option->name);
                    unitPrice += option->priceDelta;
                    break;
                }
            }
        }
        line.menuItemId = itemId;
        line.name = menuItem ? menuItem->label(m_state.locale) : QString();
        line.quantity = quantity;
        line.unitPrice = unitPrice;
        line.lineTotal = unitPrice * quantity;
        lines.append(line);
    }
    return lines;
}

QCoro::Task<WaiterOrder> AppController::_createOfflineOrder(QList<QJsonObject> items, QString note,
                                                            QString preparationPrintMode,
                                                            std::optional<QString> serviceMode,
                                                            std::optional<qint64> tableId, QString clientUuid,
                                                            QString localReference)
{
    const quint64 generation = m_sessionGeneration;
    WaiterOrder order;
    order.items = _priceLines(items);
    for (const OrderLine &line : std::as_const(order.items)) {
        order.total += line.lineTotal.value_or(0);
        order.itemsCount += line.quantity;
    }
    order.id = _nextLocalId();
    order.createdAt = m_clock.now().toUTC().toString(Qt::ISODateWithMs);
    if (!tableId) {
        const AppStrings strings = m_state.strings();
        order.placeLabel = serviceMode == QLatin1String("takeaway") ? strings.takeAway() : strings.tableOrderHint();
    }
    order.reference = localReference;
    order.localReference = localReference;
    order.clientUuid = clientUuid;
    order.status = QStringLiteral("pending");
    order.paymentStatus = QStringLiteral("unpaid");
    order.note = note;
    order.tableName = tableNameOf(m_state.tables, tableId);
    order.waiterId = profileId(m_state);
    if (m_state.waiter)
        order.waiterName = m_state.waiter->name;

    const QJsonObject entry = entryOf(order, items, tableId, serviceMode, preparationPrintMode);
    co_await m_offline.enqueueOrder(entry);
    ensureSession(generation);
    _mergePendingOrderIntoState(order);
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    ensureSession(generation);
    update({.online = false, .pendingCount = countOf(pending, _staffId()), .clearError = true});
    co_return order;
}

void AppController::_mergePendingOrderIntoState(const WaiterOrder &order)
{
    if (!order.tableName)
        return;
    QList<WaiterTable> tables = m_state.tables;
    for (WaiterTable &table : tables) {
        if (table.name != *order.tableName)
            continue;
        table.status = QStringLiteral("occupied");
        table.openOrders.append(OpenOrderSummary{.id = order.id, .itemsCount = order.itemsCount});
    }
    update({.tables = tables});
}

QList<WaiterTable> AppController::_withPendingOrders(QList<WaiterTable> tables,
                                                     const QList<QJsonObject> &entries) const
{
    return QueuedOrder::withPendingOrders(std::move(tables), entries, _staffId());
}

std::optional<qint64> AppController::_staffId() const
{
    if (m_state.waiter)
        return m_state.waiter->id;
    return m_staffId;
}

QCoro::Task<> AppController::_flushPendingOrders()
{
    co_await _flushEntries(QueueScope::OwnOrders);
}

QCoro::Task<> AppController::_flushEntries(QueueScope scope)
{
    const quint64 generation = m_sessionGeneration;
    // Single flight: a second flush waits here, then reads what the first one left. Joining the
    // running flush instead would miss orders queued after it had read the queue.
    const AsyncMutex::Lock lock = co_await m_flushMutex.lock();
    if (!isCurrent(generation))
        co_return;
    co_await _flushQueue(generation, scope);
}

QCoro::Task<> AppController::_flushQueue(quint64 generation, QueueScope scope)
{
    std::exception_ptr failure;
    try {
        co_await _sendQueue(generation, scope);
    } catch (const SessionEnded &) {
        // Stopped: nothing more goes out for a session that has ended.
    } catch (...) {
        failure = std::current_exception();
    }
    // What the backend has acknowledged leaves the file before the flush ends, whatever ended it.
    std::exception_ptr commitFailure;
    try {
        co_await m_offline.commitPendingOrders();
    } catch (...) {
        commitFailure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (commitFailure)
        std::rethrow_exception(commitFailure);
}

QCoro::Task<> AppController::_sendQueue(quint64 generation, QueueScope scope)
{
    const QList<QJsonObject> entries = co_await m_offline.pendingOrders();
    ensureSession(generation);
    if (entries.isEmpty())
        co_return;
    const QString receiptPrintMode = co_await m_session.receiptPrintMode();
    ensureSession(generation);
    // The orders of the staff member signed in, never another's under this session; or, for a
    // manager who chose to, those kept for the others.
    const std::optional<qint64> staffId = _staffId();
    const auto chosen = [scope, &staffId](const QJsonObject &entry) {
        return belongsTo(entry, staffId) == (scope == QueueScope::OwnOrders);
    };
    QStringList sentUuids;

    QElapsedTimer sinceCommit;
    sinceCommit.start();
    qint64 commitCostMs = 0;
    for (const QJsonObject &listed : entries) {
        const QString clientUuid = textAt(listed, kClientUuid).value_or(QString());
        if (clientUuid.isEmpty()) {
            if (chosen(listed)) {
                OfflineStore::EntryTest keepNone = [](const QJsonObject &) { return false; };
                co_await m_offline.removePendingOrderUnless(clientUuid, keepNone, OfflineStore::Durability::Deferred);
                ensureSession(generation);
            }
            continue;
        }
        // The entry as it is now: a manager may have discarded it, a payment may have joined it.
        const std::optional<QJsonObject> current = co_await m_offline.pendingOrder(clientUuid);
        ensureSession(generation);
        if (!current || !chosen(*current) || hasValue(*current, kError))
            continue;
        std::optional<ApiException> failure;
        try {
            co_await _sendPendingOrder(*current, clientUuid, receiptPrintMode, generation);
            sentUuids.append(clientUuid);
        } catch (const ApiException &error) {
            failure = error;
        }
        if (failure) {
            ensureSession(generation);
            if (failure->statusCode() == 401)
                throw *failure;
            if (!failure->statusCode())
                break; // the backend went away: this entry and the later ones wait for the next flush
            const QJsonObject refusal{{kError, failure->message()}};
            co_await m_offline.updatePendingOrder(clientUuid, refusal);
            ensureSession(generation);
        }
        if (sinceCommit.elapsed() >= std::max(kCommitIntervalMs, kCommitCostShare * commitCostMs)) {
            QElapsedTimer commit;
            commit.start();
            co_await m_offline.commitPendingOrders();
            ensureSession(generation);
            commitCostMs = commit.elapsed();
            sinceCommit.restart();
        }
    }
    if (!sentUuids.isEmpty())
        co_await m_offline.recordSentFromQueue(sentUuids);
    const QList<QJsonObject> left = co_await m_offline.pendingOrders();
    ensureSession(generation);
    update({.pendingCount = countOf(left, staffId)});
}

QCoro::Task<> AppController::_sendPendingOrder(QJsonObject entry, QString clientUuid, QString receiptPrintMode,
                                               quint64 generation)
{
    std::optional<qint64> serverId = integerAt(entry, kServerId);
    if (!serverId) {
        const Submission submission = submissionOf(entry);
        const QJsonObject order = co_await m_api.createOrder(
            clientUuid, submission.items, submission.reference, submission.note, submission.occurredAt,
            submission.preparationPrintMode, submission.serviceMode, submission.tableId);
        ensureSession(generation);
        serverId = integerAt(order, QStringLiteral("id"));
        if (serverId) {
            // The backend deduplicates by client uuid: until the removal below is on disk, a crash
            // only makes the order go out again.
            const QJsonObject created{{kServerId, *serverId}};
            co_await m_offline.updatePendingOrder(clientUuid, created, OfflineStore::Durability::Deferred);
            ensureSession(generation);
        }
    }
    if (serverId)
        m_sentOrders.insert(clientUuid, *serverId);
    const QString paymentMethod = textAt(entry, kPaymentMethod).value_or(QString());
    if (serverId && !paymentMethod.isEmpty()) {
        co_await m_api.payOrder(*serverId, paymentMethod, receiptPrintMode);
        ensureSession(generation);
    }
    // A payment recorded while this entry was being sent keeps it queued (now with its server
    // id), so the next flush pays it instead of the payment being dropped with the entry.
    OfflineStore::EntryTest paidMeanwhile = [paymentMethod](const QJsonObject &current) {
        return textAt(current, kPaymentMethod).value_or(QString()) != paymentMethod;
    };
    co_await m_offline.removePendingOrderUnless(clientUuid, paidMeanwhile, OfflineStore::Durability::Deferred);
}

QCoro::Task<PendingPaymentOutcome> AppController::payPendingOrder(WaiterOrder order, QString paymentMethod)
{
    const quint64 generation = m_sessionGeneration;
    const QString clientUuid = order.clientUuid.value_or(QString());
    if (clientUuid.isEmpty())
        throw ApiException(QString::fromUtf8(kUnknownOfflineOrder));
    const QJsonObject payment{{kPaymentMethod, paymentMethod}};
    const bool recorded = co_await m_offline.updatePendingOrder(clientUuid, payment);
    if (!recorded) {
        // Already sent by a flush (or discarded): the table stays as the backend shows it, and
        // the payment is to be taken online.
        PendingPaymentOutcome outcome{.recorded = false};
        const auto sent = m_sentOrders.constFind(clientUuid);
        if (sent != m_sentOrders.constEnd())
            outcome.sentOrderId = *sent;
        co_return outcome;
    }
    if (isCurrent(generation)) {
        QList<WaiterTable> tables = m_state.tables;
        for (WaiterTable &table : tables) {
            const qsizetype removed =
                table.openOrders.removeIf([&order](const OpenOrderSummary &open) { return open.id == order.id; });
            if (removed > 0)
                table.status = QStringLiteral("free");
        }
        update({.tables = tables});
    }
    co_return PendingPaymentOutcome{};
}

QCoro::Task<int> AppController::sendQueuedOrdersBeforeLeaving()
{
    const quint64 generation = m_sessionGeneration;
    // With the backend away, trying would only keep the person waiting.
    if (m_state.online) {
        QCoro::Task<> flush = [](QPointer<AppController> self) -> QCoro::Task<> {
            try {
                if (self)
                    co_await self->_flushPendingOrders();
            } catch (const std::exception &) {
                // What could not go stays queued: the count below says so.
            }
        }(this);
        co_await waitWithin(std::move(flush), m_answerBound);
    }
    if (!isCurrent(generation))
        co_return 0;
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    co_return countOf(pending, _staffId());
}

QCoro::Task<QList<QueuedOrder::KeptOrder>> AppController::keptOrders()
{
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    co_return QueuedOrder::keptOrders(pending, _staffId());
}

QCoro::Task<> AppController::sendKeptOrders()
{
    if (!m_state.waiter || !m_state.waiter->isManager())
        co_return;
    co_await _flushEntries(QueueScope::KeptOrders);
}

QCoro::Task<int> AppController::discardKeptOrders()
{
    if (!m_state.waiter || !m_state.waiter->isManager())
        co_return 0;
    const quint64 generation = m_sessionGeneration;
    const std::optional<qint64> staffId = _staffId();
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    const QList<QueuedOrder::KeptOrder> kept = QueuedOrder::keptOrders(pending, staffId);
    for (const QueuedOrder::KeptOrder &order : kept) {
        // Only if it is still somebody else's: a flush may have sent it meanwhile.
        OfflineStore::EntryTest ownNow = [staffId](const QJsonObject &entry) { return belongsTo(entry, staffId); };
        co_await m_offline.removePendingOrderUnless(order.clientUuid, ownNow);
    }
    if (isCurrent(generation)) {
        const QList<QJsonObject> left = co_await m_offline.pendingOrders();
        if (isCurrent(generation))
            update({.pendingCount = countOf(left, staffId)});
    }
    co_return static_cast<int>(kept.size());
}

QCoro::Task<QSet<QString>> AppController::ordersSentFromQueue()
{
    co_return co_await m_offline.sentFromQueue();
}

QCoro::Task<QList<WaiterOrder>> AppController::_offlineOrderList()
{
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    const QList<QJsonObject> cached = co_await m_offline.cachedOrders();
    const auto pricing = [this](const QList<QJsonObject> &items) { return _priceLines(items); };
    QList<WaiterOrder> orders = asWaiterOrders(pending, m_state.tables, m_state.waiter, pricing);
    for (const QJsonObject &json : cached) {
        // The cache is only a fallback: an order that no longer reads is left out.
        try {
            orders.append(WaiterOrder::fromJson(json));
        } catch (const JsonFormatException &) {
        }
    }
    co_return orders;
}

QCoro::Task<QList<WaiterOrder>> AppController::fetchOrders(QString scope, std::optional<qint64> waiterId)
{
    if (!m_state.online) {
        QList<WaiterOrder> local = co_await _offlineOrderList();
        co_return local;
    }
    const quint64 generation = m_sessionGeneration;
    std::optional<ApiException> failure;
    QJsonArray answer;
    try {
        answer = co_await m_api.orders(scope, waiterId);
    } catch (const ApiException &error) {
        failure = error;
    }
    // The list of a session that has ended is neither kept nor shown.
    if (!isCurrent(generation))
        co_return QList<WaiterOrder>{};
    if (failure) {
        if (failure->statusCode() == 401)
            co_await _handleUnauthorized(*failure);
        if (failure->statusCode())
            throw *failure;
        QList<WaiterOrder> local = co_await _offlineOrderList();
        co_return local;
    }
    const QList<WaiterOrder> orders = ordersFrom(answer);
    QList<OrderedJson> cache;
    cache.reserve(orders.size());
    for (const WaiterOrder &order : orders)
        cache.append(order.toOrderedJson());
    co_await m_offline.cacheOrders(cache);
    co_return orders;
}

QCoro::Task<QList<WaiterOrder>> AppController::fetchKioskOrders()
{
    QList<WaiterOrder> orders;
    if (!m_state.online)
        co_return orders;
    const QJsonArray answer = co_await m_api.kioskOrders();
    orders = ordersFrom(answer);
    co_return orders;
}

QCoro::Task<WaiterOrder> AppController::confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId)
{
    const QJsonObject answer = co_await m_api.confirmKioskOrder(orderId, tableId);
    co_return WaiterOrder::fromJson(answer);
}
