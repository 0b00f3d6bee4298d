/*
 * Builds and queues the kitchen preparation tickets for an order sent from this terminal.
 * printPreparationTickets reads the preparation mode, the label printer settings and the server
 * printer list from the session, then lets _targets choose the printers. For each printer,
 * _scopedItems keeps only the order's lines it should get, using an item-to-category map built
 * from the loaded menus and the ids that _decodeIds reads from the printer entry. Each printer
 * left with at least one line becomes one Preparation job holding the reduced order, the printer
 * entry and the restaurant name. All jobs are handed to the routing object together to be enqueued
 * and flushed.
 */
#include "ui/preparation_printing.h"

#include "core/session_store.h"
#include "printing/label_printer_settings.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Passed to PrintQueueRouting::localPrinterEntry as the name of the entry built for this
// terminal's own printer.
const QString kLocalPrinterName = QStringLiteral("Préparation (local)");

QJsonObject ticketPayload(const WaiterOrder &order, const QList<OrderLine> &lines, const QJsonObject &printer,
                          const QString &restaurantName, const std::optional<QString> &serviceMode)
{
    // The order is copied with only this printer's lines. service_mode is added only when it is
    // present and not empty, so nullopt and "" give the same payload.
    QJsonObject payload{{QStringLiteral("order"), order.copyWithItems(lines).toJson()},
                        {QStringLiteral("printer"), printer},
                        {QStringLiteral("restaurant_name"), restaurantName}};
    if (serviceMode && !serviceMode->isEmpty())
        payload.insert(QStringLiteral("service_mode"), *serviceMode);
    return payload;
}

} // namespace

QCoro::Task<> PreparationPrinting::printPreparationTickets(PrintQueueRouting routing, AppState state, WaiterOrder order,
                                                           std::optional<QString> serviceMode)
{
    SessionStore &session = routing.session();
    // The mode the order went with: "local" (stored "auto" included) is this terminal's job.
    const QString mode = SessionStore::preparationModeSent(co_await session.preparationPrintMode());
    // Any other mode returns before the settings and printers are read, so no job is built and no
    // message is shown.
    if (mode != QLatin1String("local"))
        co_return; // the backend prints them

    const AppStrings strings = state.strings();
    const LabelPrinterSettings settings = co_await session.labelPrinterSettings();
    const QList<QJsonObject> serverPrinters = co_await session.serverPrinters();
    // The payload always carries a name: the app title stands in when the state holds no
    // restaurant.
    const QString restaurantName = state.restaurant ? state.restaurant->name : strings.appTitle();
    const QHash<qint64, qint64> categoryOfItem = _itemCategoryMap(state.menus);

    const QList<QJsonObject> targets = _targets(settings, serverPrinters);
    // Showing the message and returning is the only feedback when no printer can be reached at
    // all.
    if (targets.isEmpty()) {
        routing.show(strings.noPreparationPrinter());
        co_return;
    }

    // Job ids share one stem and take the job's index as suffix. With stem 123456 and three
    // targets where the second gets no lines, the ids are "123456-0" and "123456-1": jobs.size()
    // counts only the jobs appended, so a skipped target leaves no gap.
    const qint64 stem = routing.requestMicroseconds();
    QList<PrintJob> jobs;
    for (const QJsonObject &target : targets) {
        const QList<OrderLine> lines = _scopedItems(order, target, categoryOfItem);
        if (lines.isEmpty())
            continue;
        const QString id = QStringLiteral("%1-%2").arg(stem).arg(jobs.size());
        const QJsonObject payload = ticketPayload(order, lines, target, restaurantName, serviceMode);
        jobs.append(routing.newJob(PrintJobType::Preparation, id, payload));
    }
    // Unlike the case with no printer, this return is silent.
    if (jobs.isEmpty())
        co_return; // no printer takes any of these lines

    co_await routing.enqueueAndFlush(jobs);
    routing.show(strings.preparationTicketsQueued());
}

QList<QJsonObject> PreparationPrinting::_targets(const LabelPrinterSettings &settings,
                                                 const QList<QJsonObject> &serverPrinters)
{
    const std::optional<QJsonObject> local = PrintQueueRouting::localPrinterEntry(settings, kLocalPrinterName);
    // The local entry is the only target when it exists, and the server printers are then ignored.
    if (local)
        return {*local};
    return _preparationPrinters(serverPrinters);
}

QList<QJsonObject> PreparationPrinting::_preparationPrinters(const QList<QJsonObject> &serverPrinters)
{
    QList<QJsonObject> result;
    QSet<QString> seen;
    for (const QJsonObject &printer : serverPrinters) {
        const QString host = printer.value(QStringLiteral("host")).toString().trimmed();
        // is_preparation must be the JSON value true. A string "true" or the number 1 does not
        // count.
        if (host.isEmpty() || printer.value(QStringLiteral("is_preparation")) != QJsonValue(true))
            continue;
        // A missing port is read as 9100, so host "kitchen" with no port and host "kitchen" with
        // port 9100 give the same address and the second is dropped.
        const qint64 port = printer.value(QStringLiteral("port")).toInteger(9100);
        const QString address = host + QLatin1Char(':') + QString::number(port);
        if (seen.contains(address))
            continue; // one printer listed twice would print every ticket twice
        seen.insert(address);
        result.append(printer);
    }
    return result;
}

QHash<qint64, qint64> PreparationPrinting::_itemCategoryMap(const QList<WaiterMenu> &menus)
{
    QHash<qint64, qint64> result;
    for (const WaiterMenu &menu : menus) {
        for (const WaiterCategory &category : menu.categories) {
            for (const WaiterItem &item : category.items)
                result.insert(item.id, category.id);
        }
    }
    return result;
}

QList<OrderLine> PreparationPrinting::_scopedItems(const WaiterOrder &order, const QJsonObject &printer,
                                                   const QHash<qint64, qint64> &categoryOfItem)
{
    const std::optional<QList<qint64>> categoryIds = _decodeIds(printer.value(QStringLiteral("category_ids")));
    const std::optional<QList<qint64>> itemIds = _decodeIds(printer.value(QStringLiteral("item_ids")));
    // With no restriction, every line is kept, including lines without a menu item.
    if (!categoryIds && !itemIds)
        return order.items;

    QList<OrderLine> result;
    for (const OrderLine &line : order.items) {
        if (!line.menuItemId)
            continue; // a line without a menu item belongs to no restricted printer
        const qint64 itemId = *line.menuItemId;
        const auto category = categoryOfItem.constFind(itemId);
        // A line passes when its item is listed or its item's category is listed. With
        // category_ids [4] and item_ids [12], item 12 in category 7 passes by item and item 30 in
        // category 4 passes by category. An item missing from the loaded menus can only pass
        // through item_ids.
        const bool byCategory =
            category != categoryOfItem.constEnd() && categoryIds && categoryIds->contains(*category);
        const bool byItem = itemIds && itemIds->contains(itemId);
        if (byItem || byCategory)
            result.append(line);
    }
    return result;
}

std::optional<QList<qint64>> PreparationPrinting::_decodeIds(const QJsonValue &value)
{
    // A missing key, a non-array value and an empty array all mean no restriction.
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    // Ids beyond what a double holds exactly are no ids: converting them would be undefined.
    constexpr double kLargestExactId = 9007199254740992.0; // 2^53
    QList<qint64> result;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isDouble()) {
            // Fractions are cut toward zero, so 3.7 becomes 3. Elements that are neither numbers
            // nor strings are skipped.
            const double number = std::trunc(element.toDouble());
            if (std::isfinite(number) && std::abs(number) <= kLargestExactId)
                result.append(static_cast<qint64>(number));
        } else if (element.isString()) {
            // Some backends send ids as texts ("3"); only plain digits count.
            const QString text = element.toString().trimmed();
            // At most 15 digits, so toLongLong always fits. Signs, decimals and empty texts are
            // rejected; surrounding spaces were already trimmed, so " 3 " is accepted.
            static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
            if (digits.match(text).hasMatch())
                result.append(text.toLongLong());
        }
    }
    return result;
}
