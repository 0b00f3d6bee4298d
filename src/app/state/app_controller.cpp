#include "state/app_controller.h"

#include "core/clock.h"
#include "core/durable_file.h"
#include "core/offline_store.h"
#include "core/secure_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_read.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace {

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

// What the user sees when an operation fails with something else than a backend exception.
QString messageFor(const std::exception &error)
{
    if (const auto *store = dynamic_cast<const SecureStoreException *>(&error))
        return store->message();
    if (const auto *file = dynamic_cast<const DurableFileException *>(&error))
        return file->message();
    return QString::fromUtf8(AppController::kInvalidBootstrap);
}

// A terminal on which nobody is signed in: no floor plan, menus, staff member or restaurant,
// and no message left over.
AppStateChanges signedOut(AppPhase phase)
{
    return {.phase = phase,
            .tables = QList<WaiterTable>{},
            .menus = QList<WaiterMenu>{},
            .clearWaiter = true,
            .clearRestaurant = true,
            .clearError = true,
            .clearNotice = true};
}

bool isNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

AppController::AppController(SessionStore &session, WaiterApi &api, OfflineStore &offline, const Clock &clock,
                             QObject *parent)
    : QObject(parent), m_session(session), m_api(api), m_offline(offline), m_clock(clock)
{
}

void AppController::update(const AppStateChanges &changes)
{
    m_state = m_state.copyWith(changes);
    emit stateChanged();
}

void AppController::start()
{
    // Nobody awaits start-up: a failure that escapes it must still leave a usable screen.
    [](AppController *self) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await self->_init();
        } catch (const std::exception &error) {
            failure = messageFor(error);
        }
        if (failure && self->m_state.phase == AppPhase::Loading)
            self->update({.phase = AppPhase::Login, .error = failure});
    }(this);
}

QCoro::Task<> AppController::_init()
{
    const QString locale = co_await m_session.locale();
    const auto terminalToken = co_await m_session.terminalToken();
    if (!isNonEmpty(terminalToken)) {
        update({.phase = AppPhase::Pairing, .locale = locale});
        co_return;
    }
    const auto apiToken = co_await m_session.apiToken();
    if (!isNonEmpty(apiToken)) {
        update({.phase = AppPhase::Login, .locale = locale});
        co_return;
    }
    update({.phase = AppPhase::Loading, .locale = locale});

    std::optional<ApiException> failure;
    std::optional<QString> unusableAnswer;
    try {
        co_await _loadBootstrap();
        co_return;
    } catch (const ApiException &error) {
        failure = error;
    } catch (const JsonFormatException &) {
        unusableAnswer = QString::fromUtf8(kInvalidBootstrap);
    }
    if (failure && failure->statusCode() == 401) {
        co_await _handleUnauthorized(*failure);
        co_return;
    }
    const bool cached = co_await _loadCachedBootstrap();
    if (cached)
        co_return;
    const QString message = failure ? failure->message() : *unusableAnswer;
    update({.phase = AppPhase::Login, .online = false, .error = message});
}

QCoro::Task<> AppController::login(std::optional<QString> pin, std::optional<QString> email,
                                   std::optional<QString> password)
{
    update({.busy = true, .clearError = true, .clearNotice = true});
    std::optional<ApiException> failure;
    std::optional<QString> otherFailure;
    try {
        const QJsonObject answer = co_await m_api.login(email, password, pin);
        const QString token = answer.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            throw ApiException(QString::fromUtf8(kInvalidLoginAnswer));
        co_await m_session.setApiToken(token);
        const QString waiterName =
            answer.value(QStringLiteral("waiter")).toObject().value(QStringLiteral("name")).toString();
        co_await m_session.setWaiterName(waiterName);
        const QString clientName =
            answer.value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString();
        co_await m_session.setClientName(clientName);
        update({.online = true, .busy = false});
        co_await _loadBootstrap();
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Left unhandled, a malformed document would keep the sign-in button disabled.
        otherFailure = messageFor(error);
    }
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
    co_await m_api.logout();
    co_await signOutLocally();
    update(signedOut(AppPhase::Login));
}

QCoro::Task<> AppController::signOutLocally()
{
    co_await _clearPendingOrders();
    co_await m_session.clearStaff();
}

QCoro::Task<> AppController::closeSession()
{
    update({.busy = true, .clearError = true, .clearNotice = true});
    std::optional<ApiException> failure;
    try {
        co_await m_api.closeSession();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (failure) {
        if (failure->statusCode() == 401)
            co_await _handleUnauthorized(*failure);
        else
            update({.busy = false, .error = failure->message()});
        co_return;
    }
    co_await signOutLocally();
    const QString notice = m_state.strings().sessionClosed();
    AppStateChanges changes = signedOut(AppPhase::Login);
    changes.busy = false;
    changes.notice = notice;
    changes.clearError = false;
    changes.clearNotice = false;
    update(changes);
}

QCoro::Task<> AppController::changeTerminal()
{
    co_await m_session.clearAll();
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
    const QString effective = co_await m_api.updateTicketNumberMode(mode);
    co_await m_session.setTicketNumberMode(effective);
    update({.ticketNumberMode = effective});
}

QCoro::Task<> AppController::_handleUnauthorized(ApiException error)
{
    const QString code = error.code().value_or(QString());
    if (code == QLatin1String("terminal_unpaired") || code == QLatin1String("missing_terminal_token")) {
        co_await m_session.clearAll();
        AppStateChanges unpaired = signedOut(AppPhase::Pairing);
        unpaired.busy = false;
        update(unpaired);
        co_return;
    }
    co_await m_session.clearStaff();
    // Only the staff member is rejected: the restaurant stays, so the login page still names it.
    AppStateChanges changes = signedOut(AppPhase::Login);
    changes.online = false;
    changes.busy = false;
    changes.clearRestaurant = false;
    changes.clearNotice = false;
    if (code == QLatin1String("session_closed"))
        changes.notice = m_state.strings().sessionClosed();
    update(changes);
}

QCoro::Task<> AppController::_loadBootstrap()
{
    // The backend learns of the queued orders before it describes the floor plan.
    co_await _flushPendingOrders();
    const QJsonObject document = co_await m_api.bootstrap();
    co_await m_offline.saveBootstrap(document);
    co_await _applyBootstrap(document, true);
}

QCoro::Task<bool> AppController::_loadCachedBootstrap()
{
    const std::optional<QJsonObject> document = co_await m_offline.loadBootstrap();
    if (!document)
        co_return false;
    // A stored copy that cannot be applied counts as none: start-up goes on without it.
    bool applied = false;
    try {
        co_await _applyBootstrap(*document, false);
        applied = true;
    } catch (const std::exception &) {
    }
    co_return applied;
}

QCoro::Task<> AppController::_clearPendingOrders()
{
    co_await m_offline.clearPendingOrders();
    update({.pendingCount = 0});
}

QCoro::Task<> AppController::_applyBootstrap(QJsonObject document, bool online)
{
    const WaiterProfile waiter = JsonRead::nested(QStringLiteral("waiter"), [&document] {
        return WaiterProfile::fromJson(objectAt(document, QStringLiteral("waiter")));
    });
    const RestaurantInfo restaurant = JsonRead::nested(QStringLiteral("client"), [&document] {
        return RestaurantInfo::fromJson(objectAt(document, QStringLiteral("client")));
    });
    const QList<WaiterTable> tables = JsonRead::records<WaiterTable>(document, QStringLiteral("tables"));
    const QList<WaiterMenu> menus = JsonRead::records<WaiterMenu>(document, QStringLiteral("menus"));

    const QJsonObject printer = objectAt(document, QStringLiteral("printer"));
    QList<QJsonObject> printers;
    const QJsonArray printerArray = JsonRead::array(printer, QStringLiteral("printers"));
    for (qsizetype i = 0; i < printerArray.size(); ++i)
        printers.append(JsonRead::elementObject(printerArray.at(i), QStringLiteral("printer.printers[%1]").arg(i)));
    co_await m_session.setServerPrinters(printers);

    const QJsonObject updates = objectAt(document, QStringLiteral("updates"));
    const QJsonObject settings = objectAt(document, QStringLiteral("settings"));
    const QString ticketMode = settings.value(QStringLiteral("ticket_number_mode")).toString() == QLatin1String("local")
                                   ? QStringLiteral("local")
                                   : QStringLiteral("server");
    const bool orderSentConfirmation =
        settings.value(QStringLiteral("waiter_show_order_sent_confirmation")) == QJsonValue(true);
    const bool confirmCartLeave = settings.value(QStringLiteral("waiter_confirm_cart_leave")) == QJsonValue(true);
    co_await m_session.setTicketNumberMode(ticketMode);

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
    co_await m_session.setWaiterName(waiter.name);
    co_await m_session.setClientName(restaurant.name);
    const std::optional<bool> imagesOverride = co_await m_session.showProductImagesOverride();
    const bool showImages = imagesOverride.value_or(restaurant.showProductImages);
    // Filtered by the staff member of the state before this document: that is who queued them.
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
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
            .pendingCount = static_cast<int>(pending.size()),
            .updates = updates,
            .clearError = true});
}

// ---- Refresh and polling ----

QCoro::Task<> AppController::refresh()
{
    if (m_state.phase != AppPhase::Ready || m_state.busy)
        co_return;
    update({.busy = true, .clearError = true});
    std::optional<ApiException> failure;
    std::optional<QString> otherFailure;
    try {
        co_await _loadBootstrap();
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Left unhandled, a malformed document or a full disk would keep the screen busy.
        otherFailure = messageFor(error);
    }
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
    const bool wasOffline = !m_state.online;
    std::optional<ApiException> failure;
    try {
        const QJsonObject answer = co_await m_api.tables();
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
    } catch (const ApiException &error) {
        failure = error;
    }
    if (failure && failure->statusCode() == 401) {
        co_await _handleUnauthorized(*failure);
        co_return;
    }
    if (failure) {
        update({.online = false, .busy = false});
        co_return;
    }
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
    // Every failure is dropped: the next poll that finds the terminal offline tries again.
    try {
        co_await _flushPendingOrders();
    } catch (const std::exception &) {
    }
    try {
        co_await _loadBootstrap();
    } catch (const std::exception &) {
    }
    emit reconnectionSynchronised();
}

// ---- Orders and the offline queue ----

namespace {

const QString kClientUuid = QStringLiteral("client_uuid");
const QString kWaiterId = QStringLiteral("waiter_id");
const QString kLocalId = QStringLiteral("local_id");
const QString kReference = QStringLiteral("reference");
const QString kTableId = QStringLiteral("table_id");
const QString kServiceMode = QStringLiteral("service_mode");
const QString kNote = QStringLiteral("note");
const QString kItems = QStringLiteral("items");
const QString kPreparationPrintMode = QStringLiteral("preparation_print_mode");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kTotal = QStringLiteral("total");
const QString kItemsCount = QStringLiteral("items_count");
const QString kServerId = QStringLiteral("server_id");
const QString kPaymentMethod = QStringLiteral("payment_method");
const QString kError = QStringLiteral("error");

// Queue entries are read leniently: a value of an unexpected type counts as absent.
std::optional<qint64> integerAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return static_cast<qint64>(value.toDouble());
}

std::optional<QString> textAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool hasValue(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return !value.isUndefined() && !value.isNull();
}

bool belongsTo(const QJsonObject &entry, const std::optional<qint64> &waiterId)
{
    const std::optional<qint64> owner = integerAt(entry, kWaiterId);
    return !owner || !waiterId || *owner == *waiterId;
}

std::optional<qint64> profileId(const AppState &state)
{
    if (!state.waiter)
        return std::nullopt;
    return state.waiter->id;
}

QJsonValue valueOrNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue valueOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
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

// What a queued entry asks the backend to create.
struct QueuedSubmission
{
    QJsonArray items;
    QString reference;
    QString note;
    std::optional<QDateTime> occurredAt;
    QString preparationPrintMode;
    QString serviceMode;
    std::optional<qint64> tableId;
};

QueuedSubmission submissionOf(const QJsonObject &entry)
{
    QueuedSubmission submission;
    const QJsonArray items = entry.value(kItems).toArray();
    for (const QJsonValue &item : items) {
        if (item.isObject())
            submission.items.append(item);
    }
    submission.reference = textAt(entry, kReference).value_or(QString());
    submission.note = textAt(entry, kNote).value_or(QString());
    const QDateTime createdAt = QDateTime::fromString(textAt(entry, kCreatedAt).value_or(QString()), Qt::ISODateWithMs);
    if (createdAt.isValid())
        submission.occurredAt = createdAt;
    submission.preparationPrintMode = textAt(entry, kPreparationPrintMode).value_or(QString());
    submission.serviceMode = textAt(entry, kServiceMode).value_or(QString());
    submission.tableId = integerAt(entry, kTableId);
    return submission;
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

} // namespace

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

bool AppController::_pendingBelongsToWaiter(const QJsonObject &entry) const
{
    return belongsTo(entry, profileId(m_state));
}

QCoro::Task<WaiterOrder> AppController::sendOrder(QList<QJsonObject> items, QString note,
                                                  QString preparationPrintMode, std::optional<QString> serviceMode,
                                                  std::optional<qint64> tableId)
{
    const QString reference = co_await m_session.nextLocalReference();
    const QString clientUuid = _uuidV4();
    if (!m_state.online) {
        WaiterOrder local = co_await _createOfflineOrder(items, note, preparationPrintMode, serviceMode, tableId,
                                                         clientUuid, reference);
        co_return local;
    }
    const QJsonArray itemArray = arrayOf(items);
    const QDateTime now = m_clock.now();
    const QString mode = serviceMode.value_or(QString());
    std::optional<ApiException> failure;
    try {
        const QJsonObject answer = co_await m_api.createOrder(clientUuid, itemArray, reference, note, now,
                                                              preparationPrintMode, mode, tableId);
        co_return WaiterOrder::fromJson(answer);
    } catch (const ApiException &error) {
        failure = error;
    }
    if (failure->statusCode() == 401)
        co_await _handleUnauthorized(*failure);
    if (failure->statusCode())
        throw *failure;
    // No answer: the order may or may not have arrived; the same client uuid lets the backend
    // recognise it when the queue sends it again.
    WaiterOrder local = co_await _createOfflineOrder(items, note, preparationPrintMode, serviceMode, tableId,
                                                     clientUuid, reference);
    co_return local;
}

QList<OrderLine> AppController::_priceLines(const QList<QJsonObject> &items) const
{
    QList<OrderLine> lines;
    for (const QJsonObject &item : items) {
        const std::optional<qint64> itemId = integerAt(item, QStringLiteral("item_id"));
        const int quantity = static_cast<int>(integerAt(item, QStringLiteral("quantity")).value_or(1));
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
        for (const QJsonValue &optionId : optionIds) {
            if (!optionId.isDouble())
                continue;
            for (const WaiterMenu &menu : m_state.menus) {
                const std::optional<MenuOption> option = menu.option(static_cast<qint64>(optionId.toDouble()));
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

    const QJsonObject entry{{kClientUuid, clientUuid},
                            {kWaiterId, valueOrNull(order.waiterId)},
                            {kLocalId, order.id},
                            {kReference, localReference},
                            {kTableId, valueOrNull(tableId)},
                            {kServiceMode, valueOrNull(serviceMode)},
                            {kNote, note},
                            {kItems, arrayOf(items)},
                            {kPreparationPrintMode, preparationPrintMode},
                            {kCreatedAt, *order.createdAt},
                            {kTotal, order.total},
                            {kItemsCount, order.itemsCount}};
    co_await m_offline.enqueueOrder(entry);
    _mergePendingOrderIntoState(order);
    const int pendingCount = co_await m_offline.pendingCount();
    update({.online = false, .pendingCount = pendingCount, .clearError = true});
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
    for (const QJsonObject &entry : entries) {
        const std::optional<qint64> tableId = integerAt(entry, kTableId);
        if (!_pendingBelongsToWaiter(entry) || !tableId || hasValue(entry, kPaymentMethod))
            continue;
        const qint64 localId = integerAt(entry, kLocalId).value_or(0);
        const int itemsCount = static_cast<int>(integerAt(entry, kItemsCount).value_or(0));
        for (WaiterTable &table : tables) {
            if (table.id != *tableId)
                continue;
            const bool shown = std::any_of(table.openOrders.cbegin(), table.openOrders.cend(),
                                           [localId](const OpenOrderSummary &open) { return open.id == localId; });
            if (shown)
                continue;
            table.status = QStringLiteral("occupied");
            table.openOrders.append(OpenOrderSummary{.id = localId, .itemsCount = itemsCount});
        }
    }
    return tables;
}

QCoro::Task<> AppController::_flushPendingOrders()
{
    // Single flight: a second flush waits here, then reads what the first one left. Joining the
    // running flush instead would miss orders queued after it had read the queue.
    const AsyncMutex::Lock lock = co_await m_flushMutex.lock();
    co_await _flushQueue();
}

QCoro::Task<> AppController::_flushQueue()
{
    const QList<QJsonObject> entries = co_await m_offline.pendingOrders();
    if (entries.isEmpty())
        co_return;
    const QString receiptPrintMode = co_await m_session.receiptPrintMode();
    // Without a profile (the bootstrap after start-up or a sign-in) every entry is sent.
    const std::optional<qint64> waiterId = profileId(m_state);

    for (const QJsonObject &entry : entries) {
        if (!belongsTo(entry, waiterId))
            continue;
        const QString clientUuid = textAt(entry, kClientUuid).value_or(QString());
        if (clientUuid.isEmpty()) {
            co_await m_offline.removePendingOrder(clientUuid);
            continue;
        }
        if (hasValue(entry, kError))
            continue;
        std::optional<ApiException> failure;
        try {
            co_await _sendPendingOrder(entry, clientUuid, receiptPrintMode);
        } catch (const ApiException &error) {
            failure = error;
        }
        if (!failure)
            continue;
        if (failure->statusCode() == 401)
            throw *failure;
        if (!failure->statusCode())
            break; // the backend went away: this entry and the later ones wait for the next flush
        const QJsonObject refusal{{kError, failure->message()}};
        co_await m_offline.updatePendingOrder(clientUuid, refusal);
    }
    const int pendingCount = co_await m_offline.pendingCount();
    update({.pendingCount = pendingCount});
}

QCoro::Task<> AppController::_sendPendingOrder(QJsonObject entry, QString clientUuid, QString receiptPrintMode)
{
    std::optional<qint64> serverId = integerAt(entry, kServerId);
    if (!serverId) {
        const QueuedSubmission submission = submissionOf(entry);
        const QJsonObject order = co_await m_api.createOrder(
            clientUuid, submission.items, submission.reference, submission.note, submission.occurredAt,
            submission.preparationPrintMode, submission.serviceMode, submission.tableId);
        serverId = integerAt(order, QStringLiteral("id"));
        if (serverId) {
            const QJsonObject created{{kServerId, *serverId}};
            co_await m_offline.updatePendingOrder(clientUuid, created);
        }
    }
    const QString paymentMethod = textAt(entry, kPaymentMethod).value_or(QString());
    if (serverId && !paymentMethod.isEmpty())
        co_await m_api.payOrder(*serverId, paymentMethod, receiptPrintMode);
    // A payment recorded while this entry was being sent keeps it queued (now with its server
    // id), so the next flush pays it instead of the payment being dropped with the entry.
    OfflineStore::EntryTest paidMeanwhile = [paymentMethod](const QJsonObject &current) {
        return textAt(current, kPaymentMethod).value_or(QString()) != paymentMethod;
    };
    co_await m_offline.removePendingOrderUnless(clientUuid, std::move(paidMeanwhile));
}

QCoro::Task<PendingPaymentOutcome> AppController::payPendingOrder(WaiterOrder order, QString paymentMethod)
{
    const QString clientUuid = order.clientUuid.value_or(QString());
    if (clientUuid.isEmpty())
        throw ApiException(QString::fromUtf8(kUnknownOfflineOrder));
    const QJsonObject payment{{kPaymentMethod, paymentMethod}};
    co_await m_offline.updatePendingOrder(clientUuid, payment);
    QList<WaiterTable> tables = m_state.tables;
    for (WaiterTable &table : tables) {
        const qsizetype removed =
            table.openOrders.removeIf([&order](const OpenOrderSummary &open) { return open.id == order.id; });
        if (removed > 0)
            table.status = QStringLiteral("free");
    }
    update({.tables = tables});
    co_return PendingPaymentOutcome{};
}

QList<WaiterOrder> AppController::_pendingOrdersAsWaiterOrders(const QList<QJsonObject> &entries) const
{
    QList<WaiterOrder> orders;
    for (const QJsonObject &entry : entries) {
        if (!_pendingBelongsToWaiter(entry))
            continue;
        WaiterOrder order;
        order.id = integerAt(entry, kLocalId).value_or(0);
        order.reference = textAt(entry, kReference).value_or(QString());
        order.clientUuid = textAt(entry, kClientUuid);
        order.localReference = textAt(entry, kReference);
        order.status = QStringLiteral("pending");
        order.paymentStatus = hasValue(entry, kPaymentMethod) ? QStringLiteral("paid") : QStringLiteral("unpaid");
        order.total = entry.value(kTotal).toDouble(0);
        order.itemsCount = static_cast<int>(integerAt(entry, kItemsCount).value_or(0));
        order.note = textAt(entry, kNote);
        order.createdAt = textAt(entry, kCreatedAt);
        order.tableName = tableNameOf(m_state.tables, integerAt(entry, kTableId));
        order.waiterId = profileId(m_state);
        if (m_state.waiter)
            order.waiterName = m_state.waiter->name;
        orders.append(order);
    }
    return orders;
}

QCoro::Task<QList<WaiterOrder>> AppController::_offlineOrderList()
{
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    const QList<QJsonObject> cached = co_await m_offline.cachedOrders();
    QList<WaiterOrder> orders = _pendingOrdersAsWaiterOrders(pending);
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
    std::optional<ApiException> failure;
    QJsonArray answer;
    try {
        answer = co_await m_api.orders(scope, waiterId);
    } catch (const ApiException &error) {
        failure = error;
    }
    if (failure) {
        if (failure->statusCode() == 401)
            co_await _handleUnauthorized(*failure);
        if (failure->statusCode())
            throw *failure;
        QList<WaiterOrder> local = co_await _offlineOrderList();
        co_return local;
    }
    const QList<WaiterOrder> orders = ordersFrom(answer);
    QList<QJsonObject> cache;
    for (const WaiterOrder &order : orders)
        cache.append(order.toJson());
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
