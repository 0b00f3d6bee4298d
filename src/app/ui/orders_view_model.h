#pragma once

#include "models/waiter_order.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QTimeZone>
#include <QVariant>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The orders tab and the order lists the home screen keeps for it: whose orders (scope "me"
// or "all", with a staff filter), the kiosk orders waiting for a confirmation, the amount still
// to collect, and their loading (one load at a time; later requests are dropped).
class OrdersViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canViewAllOrders READ canViewAllOrders NOTIFY changed)
    Q_PROPERTY(QString scope READ scope NOTIFY changed)
    Q_PROPERTY(QVariantList waiterEntries READ waiterEntries NOTIFY changed)
    Q_PROPERTY(int waiterIndex READ waiterIndex NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY changed)
    Q_PROPERTY(bool emptyVisible READ emptyVisible NOTIFY changed)
    Q_PROPERTY(QVariantList orderCards READ orderCards NOTIFY changed)
    Q_PROPERTY(bool kioskVisible READ kioskVisible NOTIFY changed)
    Q_PROPERTY(QString kioskHeader READ kioskHeader NOTIFY changed)
    Q_PROPERTY(int kioskCount READ kioskCount NOTIFY changed)
    Q_PROPERTY(QVariantList kioskCards READ kioskCards NOTIFY changed)
    Q_PROPERTY(QString kioskMoreText READ kioskMoreText NOTIFY changed)
    Q_PROPERTY(int kioskCardsShown READ kioskCardsShown WRITE setKioskCardsShown NOTIFY changed)
    Q_PROPERTY(bool toCollectVisible READ toCollectVisible NOTIFY changed)
    Q_PROPERTY(QString toCollectText READ toCollectText NOTIFY changed)
    Q_PROPERTY(QString toCollectTotal READ toCollectTotal NOTIFY changed)

public:
    // Kiosk cards shown in the kiosk box at most; the others are counted below them. A short
    // window shows fewer (at least one), so the orders below the box stay in sight.
    static constexpr int kKioskCardsShown = 3;
    [[nodiscard]] int kioskCardsShown() const { return m_kioskCardsShown; }
    void setKioskCardsShown(int shown);
    // The kiosk cards that leave at least half of a tab of that height to the other orders.
    Q_INVOKABLE static int kioskCardsFitting(qreal tabHeight);

    explicit OrdersViewModel(QObject *parent = nullptr);

    // The permission "view_all_orders" or the role "cashier"; false without a profile.
    [[nodiscard]] bool canViewAllOrders() const;
    [[nodiscard]] QString scope() const { return m_scope; }
    [[nodiscard]] std::optional<qint64> waiterFilter() const { return m_waiterFilter; }
    // "Tous les serveurs" (id null), then one entry per known staff member: id, name.
    [[nodiscard]] QVariantList waiterEntries() const;
    // The entry of the current filter.
    [[nodiscard]] int waiterIndex() const;
    [[nodiscard]] const QList<QPair<qint64, QString>> &waiterNames() const { return m_waiterNames; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool progressVisible() const { return m_loading && m_orders.isEmpty(); }
    [[nodiscard]] bool emptyVisible() const { return !m_loading && m_orders.isEmpty(); }
    [[nodiscard]] const QList<WaiterOrder> &orders() const { return m_orders; }
    [[nodiscard]] const QList<WaiterOrder> &kioskOrders() const { return m_kioskOrders; }

    // One card per order: index, title, totalText, unpaid, kiosk, kioskBadge ("BORNE #41"),
    // awaitingConfirmation, awaitingText ("À CONFIRMER"), paymentText, detailText, note.
    [[nodiscard]] QVariantList orderCards() const;
    [[nodiscard]] bool kioskVisible() const { return !m_kioskOrders.isEmpty(); }
    // "Commandes borne · N à confirmer".
    [[nodiscard]] QString kioskHeader() const;
    [[nodiscard]] int kioskCount() const { return int(m_kioskOrders.size()); }
    // The cards of the first kiosk orders.
    [[nodiscard]] QVariantList kioskCards() const;
    // "+ 1 autre commande borne", "+ N autres commandes borne", empty when every kiosk order has
    // its card.
    [[nodiscard]] QString kioskMoreText() const;
    [[nodiscard]] bool toCollectVisible() const { return unpaidCount() > 0; }
    // "N à encaisser".
    [[nodiscard]] QString toCollectText() const;
    [[nodiscard]] QString toCollectTotal() const;

    // The order of a card of the main list or of the kiosk box, for its details.
    Q_INVOKABLE QVariant orderAt(int index) const;
    Q_INVOKABLE QVariant kioskOrderAt(int index) const;

    // The refresh (pull or the details' callbacks): a load that reports its failure.
    Q_INVOKABLE void refresh() { loadOrders(false); }
    // A load requested by the home screen (tab shown, timer, after an order): silent.
    Q_INVOKABLE void reloadSilently() { loadOrders(true); }
    Q_INVOKABLE void changeScope(const QString &scope);
    // An id, or null for every staff member.
    Q_INVOKABLE void changeWaiterFilter(const QVariant &waiterId);

    // Loads both lists unless a load is running; `silent` keeps a failure off the screen.
    QCoro::Task<> _loadOrders(bool silent = false);
    QCoro::Task<> _changeScope(QString scope);
    QCoro::Task<> _changeWaiterFilter(std::optional<qint64> waiterId);

    // The hour and minute of a creation time in the terminal's zone ("09:05"), empty when
    // absent or unreadable.
    [[nodiscard]] static QString timeText(const std::optional<QString> &createdAt, const QTimeZone &zone);
    // The place label, else the table's name, else "À emporter".
    [[nodiscard]] static QString placeText(const WaiterOrder &order, const AppStrings &strings);
    [[nodiscard]] static bool isPaid(const WaiterOrder &order);
    // The order's reference; for an order this terminal queued and later sent, followed by the
    // local reference its tickets carry ("CMD-0013 (SD467-7)").
    [[nodiscard]] QString referenceText(const WaiterOrder &order) const;

signals:
    void changed();

protected:
    // The first profile chooses the scope the tab opens on: "Mes commandes", or for staff who
    // take no orders (a cashier) and may see all of them, every order.
    void stateChanged() override;

private:
    int m_kioskCardsShown = kKioskCardsShown;
    void loadOrders(bool silent);
    [[nodiscard]] QVariantMap card(const WaiterOrder &order, int index) const;
    [[nodiscard]] int unpaidCount() const;
    [[nodiscard]] QTimeZone localZone() const;

    QList<WaiterOrder> m_orders;
    QList<WaiterOrder> m_kioskOrders;
    bool m_loading = false;
    QString m_scope = QStringLiteral("me");
    bool m_scopeChosen = false;
    QSet<QString> m_sentFromQueue;
    std::optional<qint64> m_waiterFilter;
    QList<QPair<qint64, QString>> m_waiterNames;
};
