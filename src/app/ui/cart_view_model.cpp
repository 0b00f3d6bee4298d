/*
 * CartLinesModel holds the sheet's lines with the language and currency its texts are formatted
 * in. CartViewModel owns one, fills it from the order screen in setOrder, edits it by row, and
 * after each edit hands the whole list and the note back to the order screen through changed().
 * send() starts a coroutine that awaits the order screen's sendOrder. When an order comes back,
 * the sheet closes and passes that order on through cartSentOrder. sendEnabled follows both the
 * busy flag and the line count, which is why removals and clears also emit sendingChanged.
 */
#include "ui/cart_view_model.h"

#include "i18n/money_format.h"
#include "ui/order_view_model.h"

int CartLinesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant CartLinesModel::data(const QModelIndex &index, int role) const
{
    // A row past the end yields an empty QVariant rather than indexing out of the list.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const CartLine &line = m_lines.at(index.row());
    switch (role) {
    case LabelRole:
        return line.item.label(m_language);
    case OptionsRole:
        return line.optionsText(m_language);
    case UnitPriceRole:
        return formatMoney(line.unitPrice(), m_currency);
    case QuantityRole:
        return line.quantity;
    case CanIncreaseRole:
        // Turns false at kMaxQuantity, the same bound increase() stops at.
        return line.quantity < CartLine::kMaxQuantity;
    default:
        return {};
    }
}

QHash<int, QByteArray> CartLinesModel::roleNames() const
{
    return {{LabelRole, "label"},
            {OptionsRole, "optionsText"},
            {UnitPriceRole, "unitPrice"},
            {QuantityRole, "quantity"},
            {CanIncreaseRole, "canIncrease"}};
}

void CartLinesModel::reset(QList<CartLine> lines, QString language, QString currency)
{
    // Language and currency are swapped inside the same reset because the label, options and price
    // roles are formatted with them.
    beginResetModel();
    m_lines = std::move(lines);
    m_language = std::move(language);
    m_currency = std::move(currency);
    endResetModel();
}

void CartLinesModel::setTexts(QString language, QString currency)
{
    // Unchanged texts emit nothing; otherwise every row is announced with all roles, since every
    // text role depends on language or currency.
    if (language == m_language && currency == m_currency)
        return;
    m_language = std::move(language);
    m_currency = std::move(currency);
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(int(m_lines.size()) - 1));
}

void CartLinesModel::quantityChanged(int row, int quantity)
{
    // Expects a valid row; the view model's callers check it. Only quantity and canIncrease
    // change, because the unit price does not depend on quantity.
    m_lines[row].quantity = quantity;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {QuantityRole, CanIncreaseRole});
}

void CartLinesModel::removeLine(int row)
{
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
}

CartViewModel::CartViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

void CartViewModel::setOrder(OrderViewModel *order)
{
    if (m_order == order)
        return;
    m_order = order;
    const AppState &current = state();
    // Without a known restaurant the currency falls back to "MAD".
    const QString currency = current.restaurant ? current.restaurant->currency : QStringLiteral("MAD");
    // Copies: the sheet edits its own lines and hands them back.
    m_lines.reset(order ? order->cart() : QList<CartLine>(), current.locale, currency);
    m_note = order ? order->note() : QString();
    // The selection starts on the first line when there is one, so the + and - keys act at once.
    m_selectedRow = m_lines.rowCount() > 0 ? 0 : -1;
    emit orderChanged();
    emit linesChanged();
    emit noteChanged();
    // sendEnabled depends on the line count, which the reset may have changed.
    emit sendingChanged();
    emit selectedRowChanged();
}

void CartViewModel::stateChanged()
{
    const AppState &current = state();
    // The lines are unchanged; linesChanged makes the header and total texts re-read with the new
    // language and currency.
    m_lines.setTexts(current.locale, current.restaurant ? current.restaurant->currency : QStringLiteral("MAD"));
    emit linesChanged();
}

QString CartViewModel::headerText() const
{
    // Lines of quantities 2 and 1 give the coupon text followed by " (3)".
    return strings().coupon() + QStringLiteral(" (") + QString::number(itemCountOf(m_lines.lines())) + QLatin1Char(')');
}

QString CartViewModel::totalText() const
{
    return money(totalOf(m_lines.lines()));
}

void CartViewModel::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    emit noteChanged();
    changed();
}

void CartViewModel::selectRow(int row)
{
    // Out-of-range rows become -1: selecting row 5 in a three-line cart clears the selection.
    const int chosen = row >= 0 && row < m_lines.rowCount() ? row : -1;
    if (chosen == m_selectedRow)
        return;
    m_selectedRow = chosen;
    emit selectedRowChanged();
}

void CartViewModel::decrease(int row)
{
    if (row < 0 || row >= m_lines.rowCount())
        return;
    const int quantity = m_lines.lines().at(row).quantity;
    // A quantity of 1 is not lowered to 0; the line is removed instead.
    if (quantity > 1) {
        m_lines.quantityChanged(row, quantity - 1);
        changed();
        return;
    }
    remove(row);
}

void CartViewModel::increase(int row)
{
    if (row < 0 || row >= m_lines.rowCount())
        return;
    const int quantity = m_lines.lines().at(row).quantity;
    if (quantity >= CartLine::kMaxQuantity)
        return;
    m_lines.quantityChanged(row, quantity + 1);
    changed();
}

void CartViewModel::remove(int row)
{
    if (row < 0 || row >= m_lines.rowCount())
        return;
    m_lines.removeLine(row);
    // The selection stays on the same place in the list, or on the new last line.
    const int rows = m_lines.rowCount();
    // Three lines with row 2 selected: after the removal there are two rows, so the selection
    // becomes min(2, 1) = 1. A selection of -1 moves to 0.
    m_selectedRow = rows == 0 ? -1 : std::min(std::max(m_selectedRow, 0), rows - 1);
    emit selectedRowChanged();
    emit sendingChanged();
    changed();
}

void CartViewModel::clear()
{
    if (m_lines.rowCount() == 0)
        return;
    const AppState &current = state();
    const QString currency = current.restaurant ? current.restaurant->currency : QStringLiteral("MAD");
    m_lines.reset({}, current.locale, currency);
    m_selectedRow = -1;
    emit selectedRowChanged();
    emit sendingChanged();
    changed();
}

void CartViewModel::changed()
{
    // Once the sheet is closed, edits no longer reach the order screen, though linesChanged is
    // still emitted.
    if (m_order && !isClosed())
        m_order->updateCart(m_lines.lines(), m_note);
    emit linesChanged();
}

void CartViewModel::send()
{
    // sendEnabled is false while m_sending is set, so a second press during a send returns here.
    if (!sendEnabled() || isClosed() || !m_order)
        return;
    _send();
}

QCoro::Task<> CartViewModel::_send()
{
    const QPointer<CartViewModel> self(this);
    // Both objects may be destroyed while the send is awaited; the guarded pointers let the code
    // after the await detect that.
    const QPointer<OrderViewModel> order = m_order;
    // The lines and note are captured at the press, so the request sends the cart as it was then.
    const QList<CartLine> lines = m_lines.lines();
    const QString note = m_note.trimmed();
    m_sending = true;
    emit sendingChanged();

    std::optional<WaiterOrder> created;
    try {
        const std::optional<WaiterOrder> answer = co_await order->sendOrder(lines, note);
        created = answer;
    } catch (const std::exception &) {
        // The order screen shows what went wrong; the sheet stays for another attempt.
    }
    // A sheet destroyed or closed during the send is left untouched, busy flag included.
    if (!self || self->isClosed())
        co_return;
    m_sending = false;
    emit sendingChanged();
    if (!created)
        co_return; // the sheet stays open with its lines and note, ready for another attempt
    // The order screen may be gone by now, so it is checked before it receives the new order.
    close();
    emit closeRequested();
    if (order)
        order->cartSentOrder(*created);
}
