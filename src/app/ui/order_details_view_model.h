#pragma once

#include "models/waiter_order.h"
#include "ui/orders_view_model.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The details sheet of one order: its lines, note and total, its payment through the payment
// sheet, its labels, and for a kiosk order the confirmation, with a table chosen from a picker
// when it is eaten on the spot. `orders` is refreshed after a payment, and after a confirmation
// when the sheet was opened from the kiosk box (`refreshAfterConfirmation`).
class OrderDetailsViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant order READ order WRITE setOrder NOTIFY orderChanged)
    Q_PROPERTY(OrdersViewModel *orders READ orders WRITE setOrders NOTIFY orderChanged)
    Q_PROPERTY(bool refreshAfterConfirmation READ refreshAfterConfirmation WRITE setRefreshAfterConfirmation NOTIFY
                   orderChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool paid READ paid NOTIFY changed)
    Q_PROPERTY(QString paymentText READ paymentText NOTIFY changed)
    Q_PROPERTY(bool kiosk READ kiosk NOTIFY changed)
    Q_PROPERTY(QString kioskTitle READ kioskTitle NOTIFY changed)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY changed)
    Q_PROPERTY(QString kioskStatusText READ kioskStatusText NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool payVisible READ payVisible NOTIFY changed)
    Q_PROPERTY(QString payText READ payText NOTIFY changed)
    Q_PROPERTY(bool printLabelsVisible READ printLabelsVisible NOTIFY changed)
    Q_PROPERTY(QVariantList tables READ tables NOTIFY changed)

public:
    // The place label of an order eaten on the spot: its kiosk confirmation asks for a table.
    static constexpr auto kOnTheSpot = "Sur place";
    static constexpr auto kAlreadyConfirmed = "Cette commande borne a déjà été confirmée sur un autre poste.";

    explicit OrderDetailsViewModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant order() const;
    void setOrder(const QVariant &order);
    void setOrder(const WaiterOrder &order);
    [[nodiscard]] OrdersViewModel *orders() const { return m_orders; }
    void setOrders(OrdersViewModel *orders);
    [[nodiscard]] bool refreshAfterConfirmation() const { return m_refreshAfterConfirmation; }
    void setRefreshAfterConfirmation(bool value);

    // The reference and the place, then the waiter's name when known, joined by " · ".
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] bool paid() const;
    [[nodiscard]] QString paymentText() const;
    [[nodiscard]] bool kiosk() const { return m_order && m_order->isKiosk(); }
    // "Commande borne", the kiosk's name and the pickup number when known.
    [[nodiscard]] QString kioskTitle() const;
    [[nodiscard]] bool confirmed() const { return m_order && m_order->confirmedAt.has_value(); }
    [[nodiscard]] QString kioskStatusText() const;
    // The confirmation button's text; it still asks for a table for every order eaten on the spot.
    [[nodiscard]] QString confirmText() const;
    [[nodiscard]] bool confirming() const { return m_confirming; }
    // One row per line: quantity, name, options (joined by ", "), totalText.
    [[nodiscard]] QVariantList lines() const;
    // "Note pour la cuisine: …", empty when the order's note is blank.
    [[nodiscard]] QString noteText() const;
    [[nodiscard]] QString totalText() const;
    // Not paid, and the profile may take payments.
    [[nodiscard]] bool payVisible() const;
    // "Encaisser • 25,00 MAD".
    [[nodiscard]] QString payText() const;
    [[nodiscard]] bool printLabelsVisible() const;
    // The picker's rows: id, name, code.
    [[nodiscard]] QVariantList tables() const;

    // Starts the confirmation: asks for a table (`tablePickerRequested`) when the order is eaten
    // on the spot, else confirms at once without one.
    Q_INVOKABLE void confirm();
    // The table picked for the confirmation.
    Q_INVOKABLE void chooseTable(const QVariant &tableId);
    // The payment sheet's answer; its note goes with the confirmation.
    Q_INVOKABLE void paymentFinished(bool paid, const QString &note = QString());
    Q_INVOKABLE void printLabels();

    QCoro::Task<> _confirm(std::optional<qint64> tableId);
    QCoro::Task<> _afterPayment(QString note);

signals:
    void orderChanged();
    void changed();
    void tablePickerRequested();
    // The details sheet closes after a completed action.
    void closeRequested();

protected:
    void stateChanged() override { emit changed(); }

private:
    [[nodiscard]] bool needsTable() const;
    QCoro::Task<> refreshLists(bool silent);

    std::optional<WaiterOrder> m_order;
    QPointer<OrdersViewModel> m_orders;
    bool m_refreshAfterConfirmation = false;
    bool m_confirming = false;
};
