#pragma once

#include "models/waiter_table.h"
#include "ui/screen_view_model.h"

#include <QAbstractListModel>
#include <QList>

// The table cards of the tables tab, in the order of the state's list.
class TableCardsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TableIdRole = Qt::UserRole + 1, NameRole, DetailRole, FooterRole, StatusRole };

    struct Card
    {
        qint64 tableId = 0;
        QString name;
        QString detail; // the reservation's name on a reserved table, else the code
        QString footer; // item count, capacity or "free"
        QString status; // "occupied", "reserved" or "free": the colour of the dot
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<Card> cards);
    [[nodiscard]] const QList<Card> &cards() const { return m_cards; }

private:
    QList<Card> m_cards;
};

// The tables tab: the search over names and codes, the summary counts, the quick-order cards
// the profile allows, the table cards and the grid's column rule.
class TablesViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool clearSearchVisible READ clearSearchVisible NOTIFY searchChanged)
    Q_PROPERTY(TableCardsModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool noTablesVisible READ noTablesVisible NOTIFY cardsChanged)
    Q_PROPERTY(QString tableCountText READ tableCountText NOTIFY appStateChanged)
    Q_PROPERTY(QString occupiedCountText READ occupiedCountText NOTIFY appStateChanged)
    Q_PROPERTY(bool noTableCardVisible READ noTableCardVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool takeAwayCardVisible READ takeAwayCardVisible NOTIFY appStateChanged)

public:
    static constexpr int kTileHeight = 96;
    static constexpr int kSpacing = 8;
    static constexpr int kMaxTileWidth = 148;

    explicit TablesViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] bool clearSearchVisible() const { return !m_search.isEmpty(); }
    [[nodiscard]] TableCardsModel *cards() { return &m_cards; }
    [[nodiscard]] bool noTablesVisible() const { return m_cards.rowCount() == 0; }
    // Over all tables, whatever the search.
    [[nodiscard]] QString tableCountText() const;
    [[nodiscard]] QString occupiedCountText() const;
    [[nodiscard]] bool noTableCardVisible() const;
    [[nodiscard]] bool takeAwayCardVisible() const;

    // The grid's columns for an available width: width / (148 + 8), rounded up, at least 1.
    Q_INVOKABLE static int columnsFor(qreal width);
    // Typed text that starts a search when no field has the keyboard: printable, no shortcut.
    Q_INVOKABLE static bool startsSearch(const QString &text, int modifiers);
    // The pull-down gesture: the floor-plan poll.
    Q_INVOKABLE void refresh();

    // Whether a table matches the query (already trimmed and in lower case).
    [[nodiscard]] static bool matches(const WaiterTable &table, const QString &query);
    [[nodiscard]] static TableCardsModel::Card cardOf(const WaiterTable &table, const AppStrings &strings);

signals:
    void searchChanged();
    void cardsChanged();

protected:
    void stateChanged() override;

private:
    void rebuild();

    QString m_search;
    TableCardsModel m_cards;
    QList<WaiterTable> m_shownFrom; // the tables the cards were built from
    QString m_shownQuery;
    QString m_shownLanguage;
};
