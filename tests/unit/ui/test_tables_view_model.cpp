/*
 * Tests the tables view-model, which reads the floor plan and the waiter profile from the scripted
 * controller's state and shows the tables as cards in a TableCardsModel filtered by a search text.
 * kFloor puts six tables in the state in init; tests read cards back by role in model order and
 * check the count chips, the visibility flags and how card updates are signalled: in place through
 * dataChanged when the same tables come again, by a model reset otherwise. The static helpers
 * columnsFor and startsSearch are tested on their own, with no state.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "ui/tables_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Turns a JSON array into tables through WaiterTable::fromJson; malformed JSON gives a null
// document and so an empty list.
QList<WaiterTable> tablesFrom(const char *json)
{
    QList<WaiterTable> tables;
    for (const QJsonValue value : QJsonDocument::fromJson(json).array())
        tables.append(WaiterTable::fromJson(value.toObject()));
    return tables;
}

// Names of the shown cards, in order.
QStringList shownNames(TableCardsModel *cards)
{
    QStringList names;
    // Reads NameRole row by row, so the result shows both the filtering and the order of the
    // cards.
    for (int row = 0; row < cards->rowCount(); ++row)
        names.append(cards->data(cards->index(row), TableCardsModel::NameRole).toString());
    return names;
}

// Rows 0 to 5 follow ids 1 to 6, and the card tests index them that way. Tables 2 and 5 are the
// occupied ones; table 3's name and code share no letters, so a search can match one without the
// other.
const char *kFloor = R"([
    {"id": 1, "code": "T1", "name": "Table 1", "capacity": 4, "status": "free"},
    {"id": 2, "code": "T12", "name": "Table 12", "status": "occupied",
     "open_orders": [{"id": 30, "items_count": 2}, {"id": 31, "items_count": 3}]},
    {"id": 3, "code": "X9", "name": "t1b", "status": "reserved", "reservation": {"name": "Famille Alami"}},
    {"id": 4, "code": "TER-2", "name": "Terrasse 2", "status": "reserved"},
    {"id": 5, "code": "C", "name": "Comptoir", "status": "occupied", "open_orders": []},
    {"id": 6, "code": "B7", "name": "Bar", "status": "free"}
])";

} // namespace

class TestTablesViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    // Points into m_fixture and is set again in each init.
    ScriptedController *m_controller = nullptr;
    std::unique_ptr<TablesViewModel> m_tables;

private slots:
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_controller = &m_fixture->controller;
        // The floor is in the state before the view-model exists, so its first cards already show
        // all six tables.
        m_controller->update({.phase = AppPhase::Ready, .tables = tablesFrom(kFloor)});
        m_tables = std::make_unique<TablesViewModel>();
        m_tables->setServices(&m_fixture->services);
    }
    void cleanup()
    {
        // The view-model goes before the fixture whose services it was given.
        m_tables.reset();
        m_fixture.reset();
    }

    void searchMatchesNameOrCode_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // Search is trimmed and case-insensitive and matches name or code as a substring: "t1"
        // finds Table 1 and Table 12 by their codes T1 and T12 and t1b by its name, while blanks
        // alone show everything.
        const QStringList all{"Table 1", "Table 12", "t1b", "Terrasse 2", "Comptoir", "Bar"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("blanks only") << "   " << all;
        QTest::newRow("t1 in any case, name or code") << "t1" << QStringList{"Table 1", "Table 12", "t1b"};
        QTest::newRow("upper case, surrounding blanks") << "  T1 " << QStringList{"Table 1", "Table 12", "t1b"};
        QTest::newRow("code only") << "x9" << QStringList{"t1b"};
        QTest::newRow("code with a dash") << "ter-" << QStringList{"Terrasse 2"};
        QTest::newRow("nothing matches") << "zzz" << QStringList();
    }
    void searchMatchesNameOrCode()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        m_tables->setSearch(search);
        QCOMPARE(shownNames(m_tables->cards()), shown);
        QCOMPARE(m_tables->noTablesVisible(), shown.isEmpty());
        // The chips count every table, whatever the search.
        QCOMPARE(m_tables->tableCountText(), QStringLiteral("6"));
        QCOMPARE(m_tables->occupiedCountText(), QStringLiteral("2 occupées"));
        // Blanks only still count here: "   " is not empty, so the clear button shows even though
        // every table is listed.
        QCOMPARE(m_tables->clearSearchVisible(), !search.isEmpty());
    }

    void cardsTellStatusAndOccupation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("status");
        // The detail is the reservation's name when there is one, else the code. In these rows the
        // footer counts the items of open orders (2 + 3 = 5 for table 2), else the capacity, else
        // reads "Libre", whatever the status; the status role gives the raw status string.
        QTest::newRow("free with capacity") << 0 << "T1"
                                            << "4 couverts"
                                            << "free";
        QTest::newRow("open orders of 2 and 3 items") << 1 << "T12"
                                                      << "5 articles"
                                                      << "occupied";
        QTest::newRow("reserved with a reservation") << 2 << "Famille Alami"
                                                     << "Libre"
                                                     << "reserved";
        QTest::newRow("reserved without reservation") << 3 << "TER-2"
                                                      << "Libre"
                                                      << "reserved";
        QTest::newRow("occupied without open orders") << 4 << "C"
                                                      << "Libre"
                                                      << "occupied";
        QTest::newRow("free without capacity") << 5 << "B7"
                                               << "Libre"
                                               << "free";
    }
    void cardsTellStatusAndOccupation()
    {
        QFETCH(int, row);
        QFETCH(QString, detail);
        QFETCH(QString, footer);
        QFETCH(QString, status);
        TableCardsModel *cards = m_tables->cards();
        // With no search the rows are in kFloor order.
        const QModelIndex at = cards->index(row);
        QCOMPARE(cards->data(at, TableCardsModel::DetailRole).toString(), detail);
        QCOMPARE(cards->data(at, TableCardsModel::FooterRole).toString(), footer);
        QCOMPARE(cards->data(at, TableCardsModel::StatusRole).toString(), status);
    }

    // The counts on the cards and the chip agree with their number, in the state's language.
    void countsAgreeWithTheirNumber_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("guests");
        QTest::addColumn<QString>("occupied");
        // French puts 0 in the singular; Arabic has distinct forms for 1, 2, 4 and 11, and its 1
        // and 2 forms carry no digit.
        QTest::newRow("fr 0") << "fr" << 0 << "0 article"
                              << "0 couvert" << QStringLiteral("0 occupée");
        QTest::newRow("fr 1") << "fr" << 1 << "1 article"
                              << "1 couvert" << QStringLiteral("1 occupée");
        QTest::newRow("fr 2") << "fr" << 2 << "2 articles"
                              << "2 couverts" << QStringLiteral("2 occupées");
        QTest::newRow("en 1") << "en" << 1 << "1 item"
                              << "1 cover"
                              << "1 occupied";
        QTest::newRow("en 4") << "en" << 4 << "4 items"
                              << "4 covers"
                              << "4 occupied";
        QTest::newRow("es 1") << "es" << 1 << QStringLiteral("1 artículo") << "1 cubierto"
                              << "1 ocupada";
        QTest::newRow("es 3") << "es" << 3 << QStringLiteral("3 artículos") << "3 cubiertos"
                              << "3 ocupadas";
        QTest::newRow("ar 1") << "ar" << 1 << QStringLiteral("منتج واحد") << QStringLiteral("شخص واحد")
                              << QStringLiteral("طاولة واحدة مشغولة");
        QTest::newRow("ar 2") << "ar" << 2 << QStringLiteral("منتجان") << QStringLiteral("شخصان")
                              << QStringLiteral("طاولتان مشغولتان");
        QTest::newRow("ar 4") << "ar" << 4 << QStringLiteral("4 منتجات") << QStringLiteral("4 أشخاص")
                              << QStringLiteral("4 طاولات مشغولة");
        QTest::newRow("ar 11") << "ar" << 11 << QStringLiteral("11 منتجًا") << QStringLiteral("11 شخصًا")
                               << QStringLiteral("11 طاولة مشغولة");
    }
    void countsAgreeWithTheirNumber()
    {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, items);
        QFETCH(QString, guests);
        QFETCH(QString, occupied);
        // A table seating `count`, one with `count` items ordered, and `count` occupied tables.
        QList<WaiterTable> floor{
            WaiterTable::fromJson(QJsonObject{{"id", 1}, {"code", "A"}, {"name", "A"}, {"capacity", count}}),
            WaiterTable::fromJson(
                QJsonObject{{"id", 2},
                            {"code", "B"},
                            {"name", "B"},
                            {"open_orders", QJsonArray{QJsonObject{{"id", 30}, {"items_count", count}}}}})};
        for (int id = 10; id < 10 + count; ++id)
            floor.append(
                WaiterTable::fromJson(QJsonObject{{"id", id}, {"code", "O"}, {"name", "O"}, {"status", "occupied"}}));
        // Tables and language change in one update, so the cards are read with both in place.
        m_controller->update({.tables = floor, .locale = language});
        TableCardsModel *cards = m_tables->cards();
        QCOMPARE(cards->data(cards->index(0), TableCardsModel::FooterRole).toString(), guests);
        QCOMPARE(cards->data(cards->index(1), TableCardsModel::FooterRole).toString(), items);
        QCOMPARE(m_tables->occupiedCountText(), occupied);
    }

    void cardsFollowTheFloorPlan()
    {
        QSignalSpy changes(m_tables.get(), &TablesViewModel::cardsChanged);
        m_controller->update({.tables = tablesFrom(R"([{"id": 9, "code": "N", "name": "Nouvelle"}])")});
        QCOMPARE(shownNames(m_tables->cards()), QStringList{"Nouvelle"});
        // One emission for one new table list; the busy update below leaves the count unchanged.
        QCOMPARE(changes.count(), 1);
        // A change elsewhere in the state leaves the cards as they are.
        m_controller->update({.busy = true});
        QCOMPARE(changes.count(), 1);
        m_controller->update({.tables = QList<WaiterTable>()});
        // An empty floor shows the no-tables message and a count of "0".
        QVERIFY(m_tables->noTablesVisible());
        QCOMPARE(m_tables->tableCountText(), QStringLiteral("0"));
    }

    // A poll that brings the same tables changes the cards in place, so the grid stays where it
    // was scrolled; other tables, or the same in another order, lay the cards out anew.
    void pollOfTheSameTablesKeepsTheCards_data()
    {
        QTest::addColumn<QByteArray>("floor");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("firstFooter");
        QByteArray sameTables(kFloor);
        // Same ids in the same order, with table 1 now occupied with 7 items, so the first footer
        // turns to "7 articles" in place.
        sameTables.replace(R"("capacity": 4, "status": "free")", R"("capacity": 4, "status": "occupied",
            "open_orders": [{"id": 40, "items_count": 7}])");
        QTest::newRow("same tables, one now occupied") << sameTables << false << "7 articles";
        // Table 7 is inserted before table 6, so the list differs and the cards are laid out anew;
        // the first card keeps "4 couverts".
        QTest::newRow("a table more") << QByteArray(kFloor).replace(R"({"id": 6,)",
                                                                    R"({"id": 7, "code": "Z", "name": "Z"}, {"id": 6,)")
                                      << true << "4 couverts";
        // Same ids in another order: a reset, and the first card is now table 12, sent with no
        // open orders, so its footer is "Libre".
        QTest::newRow("the same tables in another order") << QByteArray(
            R"([{"id": 2, "code": "T12", "name": "Table 12"}, {"id": 1, "code": "T1", "name": "Table 1", "capacity": 4},
                              {"id": 3, "code": "X9", "name": "t1b"}, {"id": 4, "code": "TER-2", "name": "Terrasse 2"},
                              {"id": 5, "code": "C", "name": "Comptoir"}, {"id": 6, "code": "B7", "name": "Bar"}])")
                                                          << true << "Libre";
    }
    void pollOfTheSameTablesKeepsTheCards()
    {
        QFETCH(QByteArray, floor);
        QFETCH(bool, reset);
        QFETCH(QString, firstFooter);
        TableCardsModel *cards = m_tables->cards();
        QSignalSpy resets(cards, &QAbstractItemModel::modelReset);
        QSignalSpy changes(cards, &QAbstractItemModel::dataChanged);
        m_controller->update({.tables = tablesFrom(floor.constData())});
        QCOMPARE(resets.count(), reset ? 1 : 0);
        // The in-place row expects a single dataChanged and no reset; the other rows one reset and
        // no dataChanged.
        QCOMPARE(changes.count(), reset ? 0 : 1);
        QCOMPARE(cards->data(cards->index(0), TableCardsModel::FooterRole).toString(), firstFooter);
    }

    void quickOrderCardsFollowTheProfile_data()
    {
        QTest::addColumn<QByteArray>("profile"); // empty: nobody signed in
        QTest::addColumn<bool>("noTable");
        QTest::addColumn<bool>("takeAway");
        QTest::newRow("manager defaults")
            << QByteArray(R"({"role": "manager", "permissions": ["take_orders"]})") << true << true;
        QTest::newRow("waiter at tables")
            << QByteArray(R"({"role": "waiter", "work_mode": "table", "permissions": ["take_orders"]})") << false
            << false;
        QTest::newRow("waiter in direct mode")
            << QByteArray(R"({"role": "waiter", "work_mode": "direct", "permissions": ["take_orders"]})") << true
            << false;
        QTest::newRow("explicit flags") << QByteArray(
            R"({"role": "waiter", "can_order_without_table": false, "can_take_away": true,
                              "permissions": ["take_orders"]})")
                                        << false << true;
        // Staff who may not send orders are not offered to start one.
        QTest::newRow("cashier allowed both, but takes no orders")
            << QByteArray(R"({"role": "cashier", "can_order_without_table": true, "can_take_away": true})") << false
            << false;
        QTest::newRow("nobody") << QByteArray() << false << false;
    }
    void quickOrderCardsFollowTheProfile()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, noTable);
        QFETCH(bool, takeAway);
        if (!profile.isEmpty())
            m_controller->update({.waiter = WaiterProfile::fromJson(QJsonDocument::fromJson(profile).object())});
        QCOMPARE(m_tables->noTableCardVisible(), noTable);
        QCOMPARE(m_tables->takeAwayCardVisible(), takeAway);
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // A step is a 148 tile plus an 8 gap, 156: a width of 156 still gives one column and 157
        // gives two; 390, two and a half steps, gives 3, and a zero width, before layout, still
        // gives one.
        QTest::newRow("nothing laid out yet") << 0.0 << 1;
        QTest::newRow("narrower than a tile") << 100.0 << 1;
        QTest::newRow("one step exactly") << 156.0 << 1;
        QTest::newRow("just over one step") << 157.0 << 2;
        QTest::newRow("phone") << 390.0 << 3;
        QTest::newRow("desktop") << 1368.0 << 9;
    }
    void columns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(TablesViewModel::columnsFor(width), columns);
        // No tile is much wider than 148 once there is room for two.
        if (columns > 1)
            QVERIFY((width - (columns - 1) * 8) / columns <= 148 + 8);
    }

    void typingStartsASearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("starts");
        // A search starts on printable, non-blank text typed with no modifier or only Shift;
        // Control or Alt shortcuts, blanks, control characters such as escape and tab, and keys
        // with no text do not.
        QTest::newRow("letter") << "t" << int(Qt::NoModifier) << true;
        QTest::newRow("capital") << "T" << int(Qt::ShiftModifier) << true;
        QTest::newRow("digit") << "4" << int(Qt::NoModifier) << true;
        QTest::newRow("arabic letter") << QString::fromUtf8("ط") << int(Qt::NoModifier) << true;
        QTest::newRow("blank") << " " << int(Qt::NoModifier) << false;
        QTest::newRow("control shortcut") << "f" << int(Qt::ControlModifier) << false;
        QTest::newRow("alt") << "t" << int(Qt::AltModifier) << false;
        QTest::newRow("arrow key (no text)") << "" << int(Qt::NoModifier) << false;
        QTest::newRow("escape") << "\x1b" << int(Qt::NoModifier) << false;
        QTest::newRow("tab") << "\t" << int(Qt::NoModifier) << false;
    }
    void typingStartsASearch()
    {
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(bool, starts);
        // Modifiers go in as an int, as the rows store them.
        QCOMPARE(TablesViewModel::startsSearch(text, modifiers), starts);
    }

    void pullingDownPollsTheFloorPlan()
    {
        // refresh asks the API for the tables asynchronously; exactly one "tables" call is
        // expected.
        m_tables->refresh();
        QTRY_COMPARE(m_fixture->api.calls().count(QStringLiteral("tables")), 1);
    }

    void oddNamesAreShownAsTheyAre()
    {
        // A 500-character name and an Arabic name are shown unchanged, and a negative capacity
        // does not drop the table.
        const QString longName = QString(500, u'é');
        const QString arabic = QString::fromUtf8("طاولة الحديقة الكبيرة");
        QJsonArray list{QJsonObject{{"id", 1}, {"code", longName}, {"name", longName}},
                        QJsonObject{{"id", 2}, {"code", "A"}, {"name", arabic}, {"capacity", -3}}};
        QList<WaiterTable> tables;
        for (const QJsonValue value : list)
            tables.append(WaiterTable::fromJson(value.toObject()));
        m_controller->update({.tables = tables});
        QCOMPARE(shownNames(m_tables->cards()), (QStringList{longName, arabic}));
        // The search text is a word inside the Arabic name, so matching by substring works in that
        // script too.
        m_tables->setSearch(QString::fromUtf8("الحديقة"));
        QCOMPARE(shownNames(m_tables->cards()), QStringList{arabic});
    }
};

TAVELO_TEST_MAIN(TestTablesViewModel)
#include "test_tables_view_model.moc"
