#include "state/app_controller.h"

#include "core/secure_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_read.h"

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
    return QString::fromUtf8(AppController::kInvalidBootstrap);
}

bool isNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

AppController::AppController(SessionStore &session, WaiterApi &api, QObject *parent)
    : QObject(parent), m_session(session), m_api(api)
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
    update({.phase = AppPhase::Login,
            .tables = QList<WaiterTable>{},
            .menus = QList<WaiterMenu>{},
            .clearWaiter = true,
            .clearRestaurant = true,
            .clearError = true,
            .clearNotice = true});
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
    update({.phase = AppPhase::Login,
            .tables = QList<WaiterTable>{},
            .menus = QList<WaiterMenu>{},
            .busy = false,
            .notice = notice,
            .clearWaiter = true,
            .clearRestaurant = true});
}

QCoro::Task<> AppController::changeTerminal()
{
    co_await m_session.clearAll();
    update({.phase = AppPhase::Pairing,
            .tables = QList<WaiterTable>{},
            .menus = QList<WaiterMenu>{},
            .clearWaiter = true,
            .clearRestaurant = true,
            .clearError = true,
            .clearNotice = true});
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
        update({.phase = AppPhase::Pairing,
                .tables = QList<WaiterTable>{},
                .menus = QList<WaiterMenu>{},
                .busy = false,
                .clearWaiter = true,
                .clearRestaurant = true,
                .clearError = true,
                .clearNotice = true});
        co_return;
    }
    co_await m_session.clearStaff();
    AppStateChanges changes{.phase = AppPhase::Login,
                            .tables = QList<WaiterTable>{},
                            .menus = QList<WaiterMenu>{},
                            .online = false,
                            .busy = false,
                            .clearWaiter = true,
                            .clearError = true};
    if (code == QLatin1String("session_closed"))
        changes.notice = m_state.strings().sessionClosed();
    update(changes);
}

QCoro::Task<> AppController::_loadBootstrap()
{
    const QJsonObject document = co_await m_api.bootstrap();
    co_await _applyBootstrap(document, true);
}

QCoro::Task<bool> AppController::_loadCachedBootstrap()
{
    // No stored copy of the document exists yet.
    co_return false;
}

QCoro::Task<> AppController::_clearPendingOrders()
{
    co_return;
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

    update({.phase = AppPhase::Ready,
            .waiter = waiter,
            .restaurant = restaurant,
            .tables = tables,
            .menus = menus,
            .showProductImages = showImages,
            .waiterShowOrderSentConfirmation = orderSentConfirmation,
            .waiterConfirmCartLeave = confirmCartLeave,
            .ticketNumberMode = ticketMode,
            .online = online,
            .busy = false,
            .updates = updates,
            .clearError = true});
}
