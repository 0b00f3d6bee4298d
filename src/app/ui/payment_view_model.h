#pragma once

#include "models/payment_method_option.h"
#include "models/waiter_order.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The payment sheet of one order: the restaurant's methods without "online", the cash
// received and the change due, and the payment itself (online, or recorded locally for an
// order still queued on this terminal), followed by the cash receipts.
class PaymentViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant order READ order WRITE setOrder NOTIFY orderChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY orderChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY orderChanged)
    Q_PROPERTY(QVariantList methods READ methods NOTIFY methodChanged)
    Q_PROPERTY(bool noMethodsVisible READ noMethodsVisible NOTIFY methodChanged)
    Q_PROPERTY(bool isCash READ isCash NOTIFY methodChanged)
    Q_PROPERTY(QString received READ received WRITE setReceived NOTIFY receivedChanged)
    Q_PROPERTY(QString changeText READ changeText NOTIFY receivedChanged)
    Q_PROPERTY(bool changeNegative READ changeNegative NOTIFY receivedChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY errorChanged)
    Q_PROPERTY(bool paying READ paying NOTIFY payingChanged)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY payingChanged)

public:
    explicit PaymentViewModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant order() const;
    // Starts the sheet for this order: the first method, the total in the received field.
    void setOrder(const QVariant &order);
    void setOrder(const WaiterOrder &order);
    // The reference and the place, joined by " · ".
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] QString totalText() const;
    // One row per method: key, label, selected.
    [[nodiscard]] QVariantList methods() const;
    [[nodiscard]] bool noMethodsVisible() const { return m_methods.isEmpty(); }
    [[nodiscard]] QString method() const { return m_method.value_or(QString()); }
    [[nodiscard]] bool isCash() const { return m_method == QLatin1String("cash"); }
    // Chooses a method the sheet offers; leaving cash takes away a shortfall of cash shown.
    Q_INVOKABLE void selectMethod(const QString &key);
    [[nodiscard]] QString received() const { return m_received; }
    // Keeps the digits, "." and "," only.
    void setReceived(const QString &received);
    // "Montant exact": the total with two decimals and a point.
    Q_INVOKABLE void exactAmount();
    // The received text read as a number; 0 when unreadable or negative.
    [[nodiscard]] double receivedValue() const;
    [[nodiscard]] QString changeText() const;
    [[nodiscard]] bool changeNegative() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool errorVisible() const { return m_error.has_value(); }
    [[nodiscard]] bool paying() const { return m_paying; }
    [[nodiscard]] bool confirmEnabled() const { return !m_paying && m_method.has_value(); }

    // Checks the cash received, records the payment, prints the receipts and closes.
    Q_INVOKABLE void pay();
    // The sheet was dismissed without paying.
    Q_INVOKABLE void dismiss();

    // The methods offered for a restaurant's list: without "online", in order.
    [[nodiscard]] static QList<PaymentMethodOption> offeredMethods(const QList<PaymentMethodOption> &methods);
    // The chip of a method: the screen's own texts for cash and card, else its label.
    [[nodiscard]] static QString methodLabel(const PaymentMethodOption &method, const AppStrings &strings);

signals:
    void orderChanged();
    void methodChanged();
    void receivedChanged();
    void errorChanged();
    void payingChanged();
    // The sheet closes after a completed payment.
    void closeRequested();
    // The payment sheet's answer, once: true after a completed payment (and the floor plan's
    // refresh), false when it was dismissed. The note is for the cashier with the confirmation
    // of the payment (no receipt printer, say), empty when there is none.
    void finished(bool paid, const QString &note);

protected:
    void stateChanged() override;

private:
    // The sheet's start, once both the order and the services are known.
    void initialise();
    QCoro::Task<> _pay();
    // `aboutCash`: the error is the cash received falling short, which only cash can have.
    void setError(std::optional<QString> error, bool aboutCash = false);
    void setPaying(bool paying);
    [[nodiscard]] double total() const { return m_order ? m_order->total : 0.0; }

    std::optional<WaiterOrder> m_order;
    QList<PaymentMethodOption> m_methods;
    std::optional<QString> m_method;
    QString m_received;
    std::optional<QString> m_error;
    bool m_errorAboutCash = false;
    bool m_paying = false;
    bool m_answered = false;
    bool m_initialised = false;
};
