/*
 * Turns the state's tables into cards for the tables grid, filtered by the search text. rebuild
 * runs on every state change and search edit. It skips the work when the tables, the trimmed
 * lowercase query and the language match the last build. setCards then either updates the rows in
 * place or resets the model. QML also calls static helpers here directly for the column count and
 * search-starting keys, plus refresh for the pull-down poll.
 */
#include "ui/tables_view_model.h"

#include "state/app_controller.h"

#include <algorithm>
#include <cmath>

int TableCardsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant TableCardsModel::data(const QModelIndex &index, int role) const
{
    // An out-of-range row yields an invalid QVariant instead of reading past the list.
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card &card = m_cards.at(index.row());
    switch (role) {
    case TableIdRole:
        return card.tableId;
    case NameRole:
        return card.name;
    case DetailRole:
        return card.detail;
    case FooterRole:
        return card.footer;
    case StatusRole:
        return card.status;
    default:
        return {};
    }
}

QHash<int, QByteArray> TableCardsModel::roleNames() const
{
    return {{TableIdRole, "tableId"},
            {NameRole, "name"},
            {DetailRole, "detail"},
            {FooterRole, "footer"},
            {StatusRole, "status"}};
}

void TableCardsModel::setCards(QList<Card> cards)
{
    // The same tables in the same order (a poll of the floor plan): the cards change in place,
    // and the grid stays where the waiter scrolled it.
    const bool sameTables = std::equal(cards.cbegin(), cards.cend(), m_cards.cbegin(), m_cards.cend(),
                                       [](const Card &a, const Card &b) { return a.tableId == b.tableId; });
    // The two-range std::equal also requires equal lengths, so adding or removing a table falls
    // through to a full reset.
    if (sameTables) {
        m_cards = std::move(cards);
        // An empty-to-empty update emits nothing, since index(0) would be invalid.
        if (!m_cards.isEmpty())
            emit dataChanged(index(0), index(int(m_cards.size()) - 1));
        return;
    }
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
}

TablesViewModel::TablesViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

void TablesViewModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    rebuild();
}

QString TablesViewModel::tableCountText() const
{
    return QString::number(state().tables.size());
}

QString TablesViewModel::occupiedCountText() const
{
    qsizetype occupied = 0;
    for (const WaiterTable &table : state().tables) {
        if (table.isOccupied())
            ++occupied;
    }
    return strings().occupiedCount(occupied);
}

bool TablesViewModel::noTableCardVisible() const
{
    const AppState &current = state();
    // Offered only to staff whose orders can be sent: a cashier would build a whole order to
    // be refused at "Envoyer".
    return current.waiter && current.waiter->canOrderWithoutTable && current.waiter->canTakeOrders();
}

bool TablesViewModel::takeAwayCardVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canTakeAway && current.waiter->canTakeOrders();
}

int TablesViewModel::columnsFor(qreal width)
{
    // The negated comparison also sends NaN to one column.
    if (!(width > 0))
        return 1;
    // For example, a width of 400 gives 400 / 156 ≈ 2.56, rounded up to 3 columns.
    return std::max(1, int(std::ceil(width / (kMaxTileWidth + kSpacing))));
}

bool TablesViewModel::startsSearch(const QString &text, int modifiers)
{
    // Holding Ctrl, Alt or Meta makes it a shortcut; Shift alone is allowed.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Whitespace and control characters, including a typed space, never open the search.
        if (!c.isPrint() || c.isSpace())
            return false;
    }
    return true;
}

void TablesViewModel::refresh()
{
    // Does nothing before services are set or after the screen has closed.
    if (AppController *target = controller(); target && !isClosed())
        target->refreshTables();
}

bool TablesViewModel::matches(const WaiterTable &table, const QString &query)
{
    // An empty query keeps every table; the table's side is lowercased here.
    return query.isEmpty() || table.name.toLower().contains(query) || table.code.toLower().contains(query);
}

TableCardsModel::Card TablesViewModel::cardOf(const WaiterTable &table, const AppStrings &strings)
{
    TableCardsModel::Card card;
    card.tableId = table.id;
    card.name = table.name;
    if (table.isOccupied())
        card.status = QStringLiteral("occupied");
    else if (table.isReserved())
        card.status = QStringLiteral("reserved");
    else
        card.status = QStringLiteral("free");
    // A reserved table without reservation details still shows its code.
    card.detail = table.isReserved() && table.reservation ? table.reservation->name : table.code;

    int items = 0;
    for (const OpenOrderSummary &open : table.openOrders)
        items += open.itemsCount;
    // Open orders take precedence over capacity: two orders of 3 and 2 items give an item count of
    // 5, whatever the capacity.
    if (!table.openOrders.isEmpty())
        card.footer = strings.itemCount(items);
    else if (table.capacity)
        card.footer = strings.guestCount(*table.capacity);
    else
        card.footer = strings.free();
    return card;
}

void TablesViewModel::stateChanged()
{
    rebuild();
}

void TablesViewModel::rebuild()
{
    const AppState &current = state();
    const QString query = m_search.trimmed().toLower();
    // A state change that touched neither the tables nor the language leaves the cards (and
    // the grid's scroll position) alone.
    if (query == m_shownQuery && current.locale == m_shownLanguage && current.tables == m_shownFrom
        && !m_shownFrom.isEmpty())
        return;
    m_shownFrom = current.tables;
    m_shownQuery = query;
    m_shownLanguage = current.locale;
    const AppStrings texts = current.strings();
    QList<TableCardsModel::Card> cards;
    for (const WaiterTable &table : current.tables) {
        if (matches(table, query))
            cards.append(cardOf(table, texts));
    }
    m_cards.setCards(std::move(cards));
    // Emitted on every rebuild so that noTablesVisible is re-read.
    emit cardsChanged();
}
