#pragma once

#include "ui/cart_line.h"
#include "ui/screen_view_model.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>

class OrderViewModel;
Q_MOC_INCLUDE("ui/order_view_model.h")

// The lines of the cart sheet.
class CartLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LabelRole = Qt::UserRole + 1, OptionsRole, UnitPriceRole, QuantityRole, CanIncreaseRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void reset(QList<CartLine> lines, QString language, QString currency);
    // The language or the currency changed: the same lines, told again.
    void setTexts(QString language, QString currency);
    // One line's quantity changed in place.
    void quantityChanged(int row, int quantity);
    void removeLine(int row);
    [[nodiscard]] const QList<CartLine> &lines() const { return m_lines; }

private:
    QList<CartLine> m_lines;
    QString m_language;
    QString m_currency;
};

// The cart sheet: its own copies of the order screen's lines, quantities, removal, the kitchen
// note, the total, and the send with its busy state. Every edit is handed to the order screen
// at once; a successful send closes the sheet and hands the order on.
class CartViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(OrderViewModel *order READ order WRITE setOrder NOTIFY orderChanged)
    Q_PROPERTY(CartLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(QString headerText READ headerText NOTIFY linesChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY linesChanged)
    Q_PROPERTY(bool emptyVisible READ emptyVisible NOTIFY linesChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY sendingChanged)
    Q_PROPERTY(int selectedRow READ selectedRow WRITE selectRow NOTIFY selectedRowChanged)

public:
    explicit CartViewModel(QObject *parent = nullptr);

    [[nodiscard]] OrderViewModel *order() const { return m_order; }
    // Takes a copy of the order screen's lines and note.
    void setOrder(OrderViewModel *order);
    [[nodiscard]] CartLinesModel *lines() { return &m_lines; }
    // "Récapitulatif (3)": the sum of the quantities.
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] bool emptyVisible() const { return m_lines.rowCount() == 0; }
    [[nodiscard]] QString note() const { return m_note; }
    void setNote(const QString &note);
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool sendEnabled() const { return !m_sending && m_lines.rowCount() > 0; }
    // The line the + and - keys change (-1: none).
    [[nodiscard]] int selectedRow() const { return m_selectedRow; }
    void selectRow(int row);

    // Minus removes a line of quantity 1; plus stops at what the backend accepts.
    Q_INVOKABLE void decrease(int row);
    Q_INVOKABLE void increase(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void decreaseSelected() { decrease(m_selectedRow); }
    Q_INVOKABLE void increaseSelected() { increase(m_selectedRow); }
    // Sends the lines and the trimmed note, once at a time.
    Q_INVOKABLE void send();

signals:
    void orderChanged();
    void linesChanged();
    void noteChanged();
    void sendingChanged();
    void selectedRowChanged();
    // The sheet closes: the order was sent.
    void closeRequested();

protected:
    void stateChanged() override;

private:
    void changed();
    QCoro::Task<> _send();

    QPointer<OrderViewModel> m_order;
    CartLinesModel m_lines;
    QString m_note;
    bool m_sending = false;
    int m_selectedRow = -1;
};
