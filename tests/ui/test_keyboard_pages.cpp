// The terminal driven from the keyboard alone, as the README's first order describes it: sign in
// with the PIN, search the table, open it, pick products (one with an option ticked), send and
// pay, without one mouse or touch event reaching the window. Every step checks that the focus is
// where the waiter expects it and that it shows.
#include "guarded_test_main.h"
#include "page_driver.h"
#include "shell_under_test.h"
#include "signed_in_restaurant.h"
#include "ui/order_view_model.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

using pagedriver::typeText;

const QString kKeyboardCreateOrder = QStringLiteral("createOrder");
const QString kKeyboardPayOrder = QStringLiteral("payOrder");

// Counts the pointer events that reach the window: a keyboard-only walk has none.
class PointerEventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            ++count;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestKeyboardPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellUnderTest> m_app;
    FakeWaiterApi *m_api = nullptr;
    ScriptedController *m_controller = nullptr;
    QQuickWindow *m_window = nullptr;
    PointerEventCounter m_pointer;

    QQuickItem *find(const char *name) const { return pagedriver::findInWindow(m_window, QString::fromLatin1(name)); }
    bool opened(const char *name) const { return pagedriver::popupOpened(m_window, QString::fromLatin1(name)); }
    bool closed(const char *name) const { return pagedriver::popupClosed(m_window, QString::fromLatin1(name)); }
    QString text(const char *name) const { return pagedriver::textIn(m_window, QString::fromLatin1(name)); }
    int stackDepth() const { return find("homeStack")->property("depth").toInt(); }

    // The named item, or an item inside it, holds the keyboard focus.
    bool focusIn(const char *name) const
    {
        QQuickItem *item = find(name);
        for (QQuickItem *focused = m_window->activeFocusItem(); item && focused; focused = focused->parentItem()) {
            if (focused == item)
                return true;
        }
        return false;
    }
    QString focusedName() const
    {
        QQuickItem *focused = m_window->activeFocusItem();
        while (focused && focused->objectName().isEmpty())
            focused = focused->parentItem();
        return focused ? focused->objectName() : QStringLiteral("(nothing)");
    }
    // The control holding the focus shows it: the focus frame is drawn around it.
    bool focusShows() const
    {
        QQuickItem *focused = m_window->activeFocusItem();
        QQuickItem *frame = find("focusFrame");
        if (!focused || !frame || !frame->isVisible())
            return false;
        const QRectF framed = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        const QRectF control = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        return framed.contains(control);
    }
    // Presses Tab until the named control holds the focus; fails after a full round.
    void tabTo(const char *name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < 60 && !focusIn(name); ++i)
            QTest::keyClick(m_window, Qt::Key_Tab, modifiers);
        QVERIFY2(focusIn(name), qPrintable(QStringLiteral("%1 never reached, stopped on %2").arg(name, focusedName())));
        QTRY_VERIFY2(focusShows(), name);
    }
    OrderViewModel *order() const { return m_window->findChild<OrderViewModel *>(QStringLiteral("orderViewModel")); }

private slots:
    void init()
    {
        ShellUnderTest::failOnQmlWarnings();
        m_app = std::make_unique<ShellUnderTest>();
        m_api = &m_app->fixture.api;
        m_controller = &m_app->fixture.controller;
        signedin::answerSignIn(*m_api);
        m_api->answer(
            kKeyboardCreateOrder,
            QJsonObject{
                {"id", 41}, {"reference", "CMD-0041"}, {"total", 29.5}, {"table", QJsonObject{{"name", "Table 7"}}}});
        m_api->answer(kKeyboardPayOrder, QJsonObject{{"id", 41}, {"payment_status", "paid"}});
        m_window = m_app->load();
        QVERIFY(m_window);
        m_window->installEventFilter(&m_pointer);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void cleanup() { m_app.reset(); }

    void firstOrderWithoutTheMouse_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("French") << QStringLiteral("fr");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void firstOrderWithoutTheMouse()
    {
        QFETCH(QString, locale);
        m_controller->update({.phase = AppPhase::Login, .locale = locale});
        QTRY_VERIFY(find("pinField"));
        QTRY_VERIFY(focusIn("pinField"));
        typeText(m_window, "1111");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(find("homePage"));
        QTRY_VERIFY(find("tableCard_7"));

        // Typing on the tables tab searches; Down reaches the first matching card, Enter opens it.
        QTRY_VERIFY(focusIn("tablesTab"));
        typeText(m_window, "7");
        QTRY_VERIFY(!find("tableCard_4"));
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY2(focusIn("tableCard_7"), qPrintable(focusedName()));
        QTRY_VERIFY(focusShows());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(stackDepth(), 2);
        QTRY_VERIFY(order());
        QTRY_VERIFY(!find("homeStack")->property("busy").toBool());

        // The product search: Down reaches the first product, Enter opens its options.
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(focusIn("productSearch"));
        typeText(m_window, "caf");
        QTRY_COMPARE(order()->products()->rowCount(), 1);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY2(focusIn("productTile_0"), qPrintable(focusedName()));
        QTRY_VERIFY(focusShows());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(opened("optionsSheet"));

        // The option is reached with Tab and ticked with Space; Enter on "Ajouter" adds the line.
        tabTo("optionRow_7");
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(find("optionRow_7")->property("checked").toBool());
        QVERIFY(opened("optionsSheet"));
        tabTo("optionsAdd");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(closed("optionsSheet"));
        QTRY_COMPARE(text("cartButton"), QStringLiteral("%1 (1)").arg(AppStrings::of(locale).cart()));

        // A second product, by the search again.
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(focusIn("productSearch"));
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeText(m_window, "min");
        QTRY_COMPARE(order()->products()->rowCount(), 1);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(focusIn("productTile_0"));
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE(text("cartButton"), QStringLiteral("%1 (2)").arg(AppStrings::of(locale).cart()));

        // The cart button opens the cart; Enter sends it.
        tabTo("cartButton");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(opened("cartSheet"));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_api->calls().count(kKeyboardCreateOrder), 1);
        const QVariantList items = m_api->lastArguments(kKeyboardCreateOrder).value("items").toList();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toMap().value("options").toList().size(), 1);

        // The sent dialog: to the payment, cash, the amount typed, Enter confirms.
        QTRY_VERIFY(opened("sentDialog"));
        tabTo("sentCheckout");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(opened("paymentSheet"));
        tabTo("receivedField");
        typeText(m_window, "30");
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_api->calls().count(kKeyboardPayOrder), 1);
        QCOMPARE(m_api->lastArguments(kKeyboardPayOrder).value("payment_method").toString(), QStringLiteral("cash"));
        QTRY_COMPARE(stackDepth(), 1);

        QCOMPARE(m_pointer.count, 0);
    }

    // The frame shows while the keyboard drives the terminal and goes with the first tap.
    void focusFrameGoesWithTheMouse()
    {
        m_controller->update({.phase = AppPhase::Login, .locale = QStringLiteral("fr")});
        QTRY_VERIFY(focusIn("pinField"));
        QVERIFY(!find("focusFrame")->isVisible());
        QTest::keyClick(m_window, Qt::Key_Tab);
        QTRY_VERIFY(focusShows());
        pagedriver::click(m_window, find("loginTitle"));
        QTRY_VERIFY(!find("focusFrame")->isVisible());
        QTest::keyClick(m_window, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY(focusShows());
    }
};

TAVELO_TEST_MAIN(TestKeyboardPages)
#include "test_keyboard_pages.moc"
