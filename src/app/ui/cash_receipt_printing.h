#pragma once

#include "models/waiter_order.h"
#include "printing/print_queue_routing.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

struct LabelPrinterSettings;

// Routes the cash receipts of a payment just taken: one queued job per receipt printer.
class CashReceiptPrinting
{
public:
    CashReceiptPrinting() = delete;

    // Does nothing unless the receipt print mode is "local"; otherwise queues the receipts and
    // starts a flush (not awaited). Shows noReceiptPrinter when no printer takes receipts.
    // The receipt names the payment method as the payment sheet does, in the terminal's
    // language. Storage failures reach the caller.
    static QCoro::Task<> printCashReceipts(PrintQueueRouting routing, AppState state, WaiterOrder order,
                                           QString paymentMethod);
    // The name of a payment method code in the state's language ("Espèces" for "cash").
    [[nodiscard]] static QString methodLabel(const AppState &state, const QString &paymentMethod);

private:
    // The terminal's own printer when its connection is local, else every server printer with
    // a host and the usage "receipt", duplicates kept.
    [[nodiscard]] static QList<QJsonObject> _targets(const LabelPrinterSettings &settings,
                                                     const QList<QJsonObject> &serverPrinters);
};
