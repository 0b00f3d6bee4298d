#pragma once

// "Envoyer" pressed on the order screen, as a waiter does: one tile added (its options left
// unticked), the cart sent, until the sent dialog is asked for.

#include "printed_tickets.h"
#include "terminal_with_printers.h"

#include "ui/cart_view_model.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"
#include "ui/screen_services.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <stdexcept>

namespace e2e {

// The demo restaurant's kitchen category and one of its dishes.
constexpr int kDishes = 12;
inline const QString kTajine = QStringLiteral("Tajine de poulet aux olives");

struct SentFromScreen
{
    WaiterOrder order;
    QString dialogTitle;
    qint64 elapsedMs = 0; // from "Envoyer" to the sent dialog
};

inline SentFromScreen sendFromScreen(ScreenServices &services, int category, const QString &label,
                                     const QVariant &table = QVariant(3), const QString &serviceMode = QString())
{
    OrderViewModel order;
    order.setServices(&services);
    order.start(table, serviceMode);
    order.selectCategory(category);
    ProductTilesModel *products = order.products();
    int row = -1;
    for (int i = 0; i < products->rowCount(); ++i) {
        if (products->data(products->index(i), ProductTilesModel::LabelRole).toString() == label)
            row = i;
    }
    if (row < 0)
        throw std::runtime_error("no tile " + label.toStdString());
    QSignalSpy options(&order, &OrderViewModel::optionsRequested);
    order.addProduct(row);
    if (options.count() == 1)
        order.confirmOptions();
    QSignalSpy dialog(&order, &OrderViewModel::orderSentDialogRequested);
    CartViewModel cart;
    cart.setServices(&services);
    cart.setOrder(&order);
    QElapsedTimer clock;
    clock.start();
    cart.send();
    if (!printedtickets::waitUntil([&] { return dialog.count() == 1; }, kWaitMs))
        throw std::runtime_error("the order was not sent");
    return SentFromScreen{*orderFrom(order.sentOrder()), order.sentTitle(), clock.elapsed()};
}

} // namespace e2e
