// The orders and profile tabs of the home screen, loaded offscreen in the app shell and
// driven through their objectNames: an order's details and its payment, a kiosk order's
// confirmation through the table picker, the profile's entries and the pages they open.
#include "guarded_test_main.h"
#include "../unit/ui/order_screen_data.h"
#include "page_driver.h"
#include "shell_under_test.h"
#include "ui/home_view_model.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using pagedriver::findItem;

// Names of the calls the fake backend is scripted with and checked against; kOrders is also
// counted before and after a payment to prove the list was fetched again.
const QString kOrders = QStringLiteral("orders");
const QString kKiosk = QStringLiteral("kioskOrders");
const QString kConfirm = QStringLiteral("confirmKioskOrder");

// One unpaid order, id 41, total 25 at Table 4 with one line. The tests expect its unpaid status
// to show the "1 à encaisser" strip and a pay button reading 25,00 MAD, and check that payOrder is
// sent with this id.
QJsonArray mainList()
{
    return QJsonArray{
        QJsonObject{{"id", 41},
                    {"reference", "CMD-0041"},
                    {"total", 25},
                    {"items_count", 2},
                    {"payment_status", "unpaid"},
                    {"table", QJsonObject{{"name", "Table 4"}}},
                    {"items", QJsonArray{QJsonObject{{"name", "Tajine"}, {"quantity", 1}, {"line_total", 25}}}}}};
}

// One kiosk order, id 51, already paid, with pickup number 9. The tests expect no pay button in
// its details, the number 9 in its badge, and the id 51 in the confirmKioskOrder arguments.
QJsonArray kioskList()
{
    return QJsonArray{QJsonObject{{"id", 51},
                                  {"reference", "B-0051"},
                                  {"total", 12},
                                  {"channel", "kiosk"},
                                  {"place_label", "Sur place"},
                                  {"pickup_number", 9},
                                  {"payment_status", "paid"}}};
}

} // namespace

// Each test row gets a fresh shell from init and loses it in cleanup, so no popup, stack page or
// scripted answer carries over from one row to the next.
class TestHomeTabsPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellUnderTest> m_app;
    // Non-owning pointers into m_app's fixture and its loaded window. They are set in init and
    // dangle once cleanup resets m_app, so they are only used inside a test.
    FakeWaiterApi *m_api = nullptr;
    ScriptedController *m_controller = nullptr;
    QQuickWindow *m_window = nullptr;

    // Lookups by objectName through pagedriver. The C string names are converted as Latin-1, so
    // only ASCII names are used.
    QQuickItem *find(const char *name) const { return pagedriver::findInWindow(m_window, QString::fromLatin1(name)); }
    QObject *popup(const char *name) const { return pagedriver::findPopup(m_window, QString::fromLatin1(name)); }
    bool opened(const char *name) const { return pagedriver::popupOpened(m_window, QString::fromLatin1(name)); }
    bool closed(const char *name) const { return pagedriver::popupClosed(m_window, QString::fromLatin1(name)); }
    void click(const char *name)
    {
        // Waits for polish first so the item has its final geometry and the click lands on it. A
        // failed QVERIFY here only returns from this helper; the test is still marked failed.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        QQuickItem *item = find(name);
        QVERIFY2(item, name);
        pagedriver::click(m_window, item);
    }
    // An item that cannot be found counts as not shown, so !shown(name) passes for a hidden item
    // and for one that was never created.
    bool shown(const char *name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString text(const char *name) const { return pagedriver::textIn(m_window, QString::fromLatin1(name)); }
    // Reads homeStack without a null check, so it is only called once the home page exists.
    int stackDepth() const { return find("homeStack")->property("depth").toInt(); }
    // The text of the item named `name` inside the item named `within`.
    QString textIn(const char *within, const char *name) const
    {
        // When the inner item is absent this returns "(missing name)" instead of crashing, so a
        // failing QCOMPARE prints which name could not be found.
        QQuickItem *item = findItem(find(within), QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("(missing %1)").arg(name);
    }
    // Whether an item under root shows exactly this text.
    static bool showsText(QQuickItem *root, const QString &text)
    {
        // Depth-first search. A node matches only if it is visible and its "text" equals the
        // string. Its children are searched either way, so a label nested several levels deep is
        // still found.
        if (!root)
            return false;
        if (root->isVisible() && root->property("text").toString() == text)
            return true;
        const QList<QQuickItem *> children = root->childItems();
        return std::any_of(children.cbegin(), children.cend(),
                           [&text](QQuickItem *child) { return showsText(child, text); });
    }
    // Moves the controller to Ready and waits for homePage before clicking. Without the wait, the
    // navigation button may not exist yet.
    void showTab(const char *navigation)
    {
        m_controller->update({.phase = AppPhase::Ready});
        QTRY_VERIFY(find("homePage"));
        click(navigation);
    }

private slots:
    void init()
    {
        // Set before the shell is created, so warnings raised while Main.qml loads also fail the
        // test.
        ShellUnderTest::failOnQmlWarnings();
        m_app = std::make_unique<ShellUnderTest>();
        m_api = &m_app->fixture.api;
        m_controller = &m_app->fixture.controller;
        // The profile, restaurant, tables and menus are set before load, so the first screens bind
        // to them and not to an empty state.
        m_controller->update({.waiter = orderdata::manager(),
                              .restaurant = orderdata::restaurant(),
                              .tables = orderdata::tables(),
                              .menus = orderdata::menus(),
                              .online = true});
        // Scripted before load so the first fetch of both lists gets these answers.
        m_api->answer(kOrders, mainList());
        m_api->answer(kKiosk, kioskList());
        m_window = m_app->load();
        QVERIFY(m_window);
        // Activation gives the window keyboard focus, which the typing in the payment test needs.
        m_window->requestActivate();
    }
    void cleanup() { m_app.reset(); }

    void orderIsPaidFromItsDetails()
    {
        showTab("nav_orders");
        QTRY_VERIFY(shown("orderCard_0"));
        QVERIFY(shown("kioskBox"));
        QVERIFY(shown("toCollectStrip"));
        QCOMPARE(text("toCollectText"), QStringLiteral("1 à encaisser"));
        QVERIFY(!shown("noOrders"));
        click("orderCard_0");
        QTRY_VERIFY(opened("orderDetailsSheet"));
        QCOMPARE(text("detailsSummary"), QStringLiteral("CMD-0041 · Table 4"));
        QVERIFY(!shown("kioskBlock"));
        QCOMPARE(text("detailsPayButton"), QStringLiteral("Encaisser • 25,00\u00A0MAD"));
        QVERIFY(shown("detailsLabelsButton"));

        click("detailsPayButton");
        QTRY_VERIFY(opened("detailsPaymentSheet"));
        // Counted just before the confirmation, so the check below proves that the payment caused
        // at least one more orders fetch.
        const int loadsBefore = int(m_api->calls().count(kOrders));
        click("confirmPaymentButton");
        QTRY_VERIFY(closed("orderDetailsSheet"));
        QVERIFY(closed("detailsPaymentSheet"));
        // The payment goes to the order that was opened, id 41 from mainList.
        QCOMPARE(m_api->lastArguments(QStringLiteral("payOrder")).value("order_id").toLongLong(), 41);
        QVERIFY(m_api->calls().count(kOrders) > loadsBefore);
        // No receipt printer is set: the cashier is told with the confirmation.
        QTRY_COMPARE(popup("snackBar")->property("text").toString(),
                     QStringLiteral("Commande encaissée. Aucune imprimante de ticket de caisse configurée."));
    }

    // "Montant insuffisant." comes into room the payment sheet keeps for it: the sheet does not
    // grow upward under the pointer, nor do its buttons move; choosing the card takes it away.
    void cashShortfallKeepsTheSheetStill_data()
    {
        // Rows in French and Arabic, so the layout is checked in both directions, left to right
        // and right to left.
        QTest::addColumn<QString>("locale");
        QTest::newRow("fr") << "fr";
        QTest::newRow("ar") << "ar";
    }
    void cashShortfallKeepsTheSheetStill()
    {
        QFETCH(QString, locale);
        m_controller->update({.locale = locale});
        showTab("nav_orders");
        QTRY_VERIFY(shown("orderCard_0"));
        click("orderCard_0");
        QTRY_VERIFY(opened("orderDetailsSheet"));
        click("detailsPayButton");
        QTRY_VERIFY(opened("detailsPaymentSheet"));
        // receivedField exposes its text input through the "input" property. Focusing it and
        // pressing Ctrl+A lets the typed "5" replace any amount already shown. 5 is below the 25
        // total, so confirming must fail.
        QQuickItem *received = find("receivedField")->property("input").value<QQuickItem *>();
        QVERIFY(received);
        received->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        pagedriver::typeText(m_window, "5");
        QTRY_COMPARE(find("receivedField")->property("text").toString(), QStringLiteral("5"));
        // Height and positions are recorded after polish and before the error appears. They are
        // the baseline that the error must not change.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        const QObject *sheet = popup("detailsPaymentSheet");
        const qreal height = sheet->property("height").toReal();
        const QPointF confirmAt = find("confirmPaymentButton")->mapToScene(QPointF());
        const QPointF totalAt = find("paymentTotal")->mapToScene(QPointF());

        click("confirmPaymentButton");
        QTRY_VERIFY(shown("paymentError"));
        QCOMPARE(text("paymentError"), AppStrings::of(locale).insufficientAmount());
        // Polish again, so any layout change caused by the error would already be applied before
        // the comparison.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        QCOMPARE(sheet->property("height").toReal(), height);
        QCOMPARE(find("confirmPaymentButton")->mapToScene(QPointF()), confirmAt);
        QCOMPARE(find("paymentTotal")->mapToScene(QPointF()), totalAt);
        // A short cash amount must not reach the backend.
        QVERIFY(!m_api->calls().contains(QStringLiteral("payOrder")));

        // With card chosen there is no received amount, so the shortfall error goes away and the
        // field itself is hidden.
        click("method_card");
        QTRY_VERIFY(!shown("paymentError"));
        QVERIFY(!shown("receivedField"));
    }

    void kioskOrderIsConfirmedWithAPickedTable()
    {
        showTab("nav_orders");
        QTRY_VERIFY(shown("kioskCard_0"));
        // "1 à confirmer" counts the single kiosk order in kioskList.
        QCOMPARE(text("kioskHeader"), QStringLiteral("Commandes borne · 1 à confirmer"));
        click("kioskCard_0");
        QTRY_VERIFY(opened("orderDetailsSheet"));
        QVERIFY(shown("kioskBlock"));
        // Paid at the kiosk: nothing to collect here.
        QVERIFY(!shown("detailsPayButton"));
        QCOMPARE(text("confirmKioskButton"), QStringLiteral("Choisir la table et confirmer"));
        click("confirmKioskButton");
        QTRY_VERIFY(opened("kioskTablePicker"));
        // Picking table 4 both confirms and closes the details. The arguments below tie order 51
        // to table 4.
        click("pickTable_4");
        QTRY_VERIFY(closed("orderDetailsSheet"));
        QCOMPARE(m_api->lastArguments(kConfirm).value("order_id").toLongLong(), 51);
        QCOMPARE(m_api->lastArguments(kConfirm).value("table_id").toLongLong(), 4);
        QTRY_COMPARE(popup("snackBar")->property("text").toString(), QStringLiteral("Commande borne confirmée."));
    }

    // The kiosk box, the staff member's role and the start-with-Windows row read in the chosen
    // language, as every other text of the tabs.
    void tabsReadInTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        // One row per language the app offers, so a language without these strings fails on its
        // own row.
        for (const QString &code : AppStrings::languageCodes())
            QTest::newRow(code.toUtf8()) << code;
    }
    void tabsReadInTheLanguage()
    {
        QFETCH(QString, locale);
        const AppStrings strings = AppStrings::of(locale);
        m_controller->update({.locale = locale});
        showTab("nav_orders");
        QTRY_VERIFY(shown("kioskCard_0"));
        // arg(1) is the number of kiosk orders waiting and arg(9) is the pickup number from
        // kioskList.
        QCOMPARE(text("kioskHeader"), strings.kioskHeader().arg(1));
        QCOMPARE(textIn("kioskCard_0", "kioskBadge"), strings.kioskBadgeNumber().arg(9));
        QCOMPARE(textIn("kioskCard_0", "awaitingBadge"), strings.kioskToConfirm());
        QVERIFY(findItem(find("kioskCard_0"), QStringLiteral("awaitingBadge"))->isVisible());

        click("nav_profile");
        QTRY_VERIFY(shown("profileTab"));
        QCOMPARE(text("profileRole"), strings.roleManager());
        QVERIFY(shown("startupEntry"));
        // The label and hint sit somewhere under the startup row, so the recursive search is used
        // instead of a direct name.
        QVERIFY2(showsText(find("startupEntry"), strings.startWithWindows()), qPrintable(strings.startWithWindows()));
        QVERIFY(showsText(find("startupEntry"), strings.startWithWindowsHint()));
    }

    void profileEntriesOpenTheirPages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        // Each profile entry is paired with the objectName of the page it pushes onto homeStack.
        QTest::newRow("print queue") << "printQueueEntry"
                                     << "printQueuePage";
        QTest::newRow("printer settings") << "printerSettingsEntry"
                                          << "labelSettingsPage";
        QTest::newRow("ticket numbering") << "ticketNumberingEntry"
                                          << "ticketSettingsPage";
    }
    void profileEntriesOpenTheirPages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        showTab("nav_profile");
        // The fetched QString is turned back into the Latin-1 C string the helpers take.
        click(entry.toLatin1().constData());
        // Depth 2 means exactly one page was pushed above the home page.
        QTRY_COMPARE(stackDepth(), 2);
        QTRY_VERIFY(shown(page.toLatin1().constData()));
        // Waits for the push transition to finish, so the back click hits the page and not a stack
        // that is still moving.
        QTRY_VERIFY(!find("homeStack")->property("busy").toBool());
        click("titleBarBack");
        QTRY_COMPARE(stackDepth(), 1);
        QVERIFY(shown("profileTab"));
    }

    void profileEntriesFollowThePermissions_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        // Settings entries that the manager row expects to see and the waiter row expects to be
        // hidden.
        const QStringList settings{"productImagesEntry", "startupEntry", "printerSettingsEntry", "ticketNumberingEntry",
                                   "changeTerminalEntry"};
        // Manager without the close_session permission: every settings entry and the print queue
        // are shown, closing the session is not.
        QTest::newRow("manager") << QByteArray(R"({"name": "Salma", "role": "manager"})")
                                 << settings
                + QStringList{"printQueueEntry", "updatesEntry", "languageEntry", "logoutButton"}
                                 << QStringList{"closeSessionEntry"};
        // Waiter holding only close_session: the settings entries and the print queue are hidden,
        // closing the session is offered.
        QTest::newRow("waiter") << QByteArray(
            R"({"name": "karim", "role": "waiter", "permissions": ["close_session"]})")
                                << QStringList{"languageEntry", "updatesEntry", "closeSessionEntry", "logoutButton"}
                                << settings + QStringList{"printQueueEntry"};
    }
    void profileEntriesFollowThePermissions()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        // Only the waiter field of the state is replaced; the rest keeps what init set.
        m_controller->update({.waiter = WaiterProfile::fromJson(QJsonDocument::fromJson(profile).object())});
        showTab("nav_profile");
        for (const QString &name : visible)
            QVERIFY2(shown(name.toLatin1().constData()), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!shown(name.toLatin1().constData()), qPrintable(name));
        // Checked in both rows: the updates entry reads the same whatever the role.
        QCOMPARE(text("updatesEntrySubtitle"), QStringLiteral("Version installée"));
    }

    // Cancel first, then accept. Only the accepted dialog moves the phase to Login and sends
    // closeSession.
    void cancelledCloseSessionChangesNothing()
    {
        m_controller->update(
            {.waiter = WaiterProfile::fromJson(
                 QJsonObject{{"name", "Salma"}, {"role", "manager"}, {"permissions", QJsonArray{"close_session"}}})});
        showTab("nav_profile");
        click("closeSessionEntry");
        QTRY_VERIFY(opened("closeSessionDialog"));
        click("closeSessionCancel");
        QTRY_VERIFY(closed("closeSessionDialog"));
        // After the cancel, the phase is checked right away and must still be Ready.
        QCOMPARE(m_controller->state().phase, AppPhase::Ready);
        click("closeSessionEntry");
        QTRY_VERIFY(opened("closeSessionDialog"));
        click("closeSessionAccept");
        QTRY_COMPARE(m_controller->state().phase, AppPhase::Login);
        QVERIFY(m_api->calls().contains(QStringLiteral("closeSession")));
    }

    // A screen reader hears the status row as a status bar whose name is its text, and is told
    // each new name as it changes (online, offline, orders waiting).
    void statusRowReadsAsAStatusBar()
    {
        m_controller->update({.phase = AppPhase::Ready});
        QTRY_COMPARE(text("statusText"), QStringLiteral("En ligne"));
        QAccessibleInterface *status = QAccessible::queryAccessibleInterface(find("statusRow"));
        QVERIFY(status);
        QCOMPARE(status->role(), QAccessible::StatusBar);
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("En ligne"));
        // Offline with two orders waiting; the accessible name must follow the visible text
        // without a new query of the interface.
        m_controller->update({.online = false, .pendingCount = 2});
        QTRY_COMPARE(status->text(QAccessible::Name), QStringLiteral("Hors ligne • 2"));
    }

    void productPicturesSwitch()
    {
        showTab("nav_profile");
        // The fixture starts with product pictures shown, so one click must turn them off in the
        // controller and uncheck the switch.
        QVERIFY(m_controller->state().showProductImages);
        click("productImagesSwitch");
        QTRY_VERIFY(!m_controller->state().showProductImages);
        QVERIFY(!find("productImagesSwitch")->property("checked").toBool());
    }
};

// The class is declared in this .cpp with Q_OBJECT, hence the .moc include after it.
TAVELO_TEST_MAIN(TestHomeTabsPages)
#include "test_home_tabs_pages.moc"
