// The line icons: SVG path data read into outlines, drawn once per name, colour and size.
#include "ui/line_icons.h"

#include "guarded_test_main.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Compares two rectangles edge by edge, each within 0.05 units, instead of exact QRectF equality,
// so expected bounds such as 7.5 or 5 − √50 can be written to a few decimals. An empty QRectF()
// has all four edges at 0, so it matches any result whose edges all lie within 0.05 of the origin.
bool near(const QRectF &a, const QRectF &b)
{
    constexpr double tolerance = 0.05;
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance
        && std::abs(a.right() - b.right()) < tolerance && std::abs(a.bottom() - b.bottom()) < tolerance;
}

} // namespace

class TestLineIcons : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives path data, the bounding rectangle expected of the parsed path and its current
    // position afterwards. The later rows fix the stopping rule: at an unknown command, a missing
    // or overflowing number, or a coordinate out of reach, parsing ends and everything drawn
    // before it is kept.
    void pathData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QPointF>("end");
        // Z closes back to the subpath's start, so the current position ends at (3, 6), not at (3,
        // 18) where the last H left it.
        QTest::newRow("absolute lines, closed") << "M3 6 H21 V18 H3 Z" << QRectF(3, 6, 18, 12) << QPointF(3, 6);
        QTest::newRow("relative lines, closed") << "m3 6 h18 v12 h-18 z" << QRectF(3, 6, 18, 12) << QPointF(3, 6);
        // Pairs after a move with no new command are taken as lines, so (1,1) to (5,1) to (5,4)
        // spans 4 by 3.
        QTest::newRow("pairs after a move are lines") << "M1,1 5,1 5,4" << QRectF(1, 1, 4, 3) << QPointF(5, 4);
        // The bounds follow the curve, not its control points: here y(t) = 30·t·(1 − t), which
        // peaks at t = 0.5 with 7.5, below the controls at 10.
        QTest::newRow("cubic") << "M0 0 C0 10 10 10 10 0" << QRectF(0, 0, 10, 7.5) << QPointF(10, 0);
        // In SVG's y-down axes, sweep 1 turns clockwise on the screen: over the top.
        QTest::newRow("half circle over the top") << "M5 12 A7 7 0 0 1 19 12" << QRectF(5, 5, 14, 7) << QPointF(19, 12);
        QTest::newRow("half circle under") << "M5 12 A7 7 0 0 0 19 12" << QRectF(5, 12, 14, 7) << QPointF(19, 12);
        // The ends are 10 apart but the radii are 1, so they are scaled up to 5 with the centre at
        // (5, 0); sweep 1 goes over the top, giving y from −5 to 0.
        QTest::newRow("radii too small grow to join the ends")
            << "M0 0 A1 1 0 0 1 10 0" << QRectF(0, -5, 10, 5) << QPointF(10, 0);
        // The end lies about 7 from the centre (12, 12) and the large arc goes most of the way
        // round, so the bounds cover the whole 14 by 14 circle, yet the current position must be
        // exactly the point given.
        QTest::newRow("large arc ends where asked")
            << "M19 12 A7 7 0 1 1 16.95 7.05" << QRectF(5, 5, 14, 14) << QPointF(16.95, 7.05);
        QTest::newRow("flags touching the next number")
            << "M5 12A7 7 0 0119 12" << QRectF(5, 5, 14, 7) << QPointF(19, 12);
        // Turned by 90°, the radius of 4 lies along y, so the ends (0, −4) and (0, 4) span the
        // major axis and the half ellipse bulges by the other radius, 2, toward positive x.
        QTest::newRow("rotated ellipse, quarter turn")
            << "M0 -4 A4 2 90 0 1 0 4" << QRectF(0, -4, 2, 8) << QPointF(0, 4);
        QTest::newRow("stops at an unknown command, keeping what came before")
            << "M3 6 L10 10 X 5 5 L20 20" << QRectF(3, 6, 7, 4) << QPointF(10, 10);
        QTest::newRow("stops at a missing number") << "M3 6 L10 10 L4" << QRectF(3, 6, 7, 4) << QPointF(10, 10);
        QTest::newRow("a line before any move is nothing") << "L3 4 L5 6" << QRectF() << QPointF();
        QTest::newRow("numbers before any command are nothing") << "3 4 L5 6" << QRectF() << QPointF();
        // Radii of 1e-300 square to 0: they grow to join the ends, a half circle around (5, 5).
        QTest::newRow("radii that underflow grow to join the ends")
            << "M0 0 A1e-300 1e-300 0 0 0 10 10"
            << QRectF(5 - std::sqrt(50.0), 0, 5 + std::sqrt(50.0), 5 + std::sqrt(50.0)) << QPointF(10, 10);
        // Unlike the 1e-300 row above, radii of 1e-320 give the straight segment from (0, 0) to
        // (10, 10), so the bounds are that segment's own box.
        QTest::newRow("radii too small for a double are a straight line")
            << "M0 0 A1e-320 1e-320 0 0 0 10 10" << QRectF(0, 0, 10, 10) << QPointF(10, 10);
        QTest::newRow("radii far too large are a straight line")
            << "M0 0 A1e300 1e300 0 0 1 10 0" << QRectF(0, 0, 10, 0) << QPointF(10, 0);
        // Radii of 2e6 lie beyond the reach that the relative-line row below places between 900001
        // and 1800001; the arc becomes the straight segment instead of stopping the parse.
        QTest::newRow("radii beyond reach are a straight line")
            << "M0 0 A2e6 2e6 0 1 1 10 0" << QRectF(0, 0, 10, 0) << QPointF(10, 0);
        QTest::newRow("huge rotation of an arc")
            << "M5 12 A7 7 7.2e302 0 1 19 12" << QRectF(5, 5, 14, 7) << QPointF(19, 12);
        // The arc's end at 1e200 is out of reach, so parsing stops after L4 3; the trailing L9 9
        // is not drawn and the position stays at (4, 3).
        QTest::newRow("arc to a point out of reach stops")
            << "M0 0 L4 3 A1 1 0 0 0 1e200 0 L9 9" << QRectF(0, 0, 4, 3) << QPointF(4, 3);
        QTest::newRow("an arc out of reach right after the move leaves the move")
            << "M0 0 A1 1 0 0 0 1e200 0" << QRectF() << QPointF();
        // The first l9e5 reaches x 900001 and is kept; the second would reach 1800001 and stops
        // the parse, so l1 1 never runs.
        QTest::newRow("relative lines running out of reach stop")
            << "M1 1 l9e5 0 l9e5 0 l1 1" << QRectF(1, 1, 9e5, 0) << QPointF(900001, 1);
        QTest::newRow("horizontal line out of reach stops")
            << "M0 0 H5 h1e300 V7" << QRectF(0, 0, 5, 0) << QPointF(5, 0);
        QTest::newRow("vertical line out of reach stops") << "M0 0 V-2e6 H7" << QRectF() << QPointF();
        // Both ends of the curve are in reach, but a control point at y 1e7 is not, and that alone
        // drops the whole curve.
        QTest::newRow("control point out of reach stops")
            << "M0 0 L1 1 C0 1e7 10 10 10 0" << QRectF(0, 0, 1, 1) << QPointF(1, 1);
        QTest::newRow("move out of reach stops") << "M1 2 L3 4 M-1e7 0 L1 1" << QRectF(1, 2, 2, 2) << QPointF(3, 4);
        QTest::newRow("a number beyond a double stops") << "M1 2 L3 4 L1e400 0" << QRectF(1, 2, 2, 2) << QPointF(3, 4);
    }
    // Besides bounds and end point, every parsed path must hold only finite coordinates and must
    // stroke without error into a 48-pixel image scaled by 2, the 24-unit grid at double size.
    void pathData()
    {
        QFETCH(QString, data);
        QFETCH(QRectF, bounds);
        QFETCH(QPointF, end);
        const QPainterPath path = LineIcons::parsePath(data);
        QVERIFY2(near(path.boundingRect(), bounds),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(path.boundingRect().x())
                                .arg(path.boundingRect().y())
                                .arg(path.boundingRect().width())
                                .arg(path.boundingRect().height())));
        QVERIFY(std::abs(path.currentPosition().x() - end.x()) < 1e-6);
        QVERIFY(std::abs(path.currentPosition().y() - end.y()) < 1e-6);
        // elementAt also walks the control-point elements of curves, so a non-finite value
        // anywhere fails with its index.
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            QVERIFY2(std::isfinite(element.x) && std::isfinite(element.y), qPrintable(QString::number(i)));
        }
        // Drawn as an icon is: scaled from the grid and stroked.
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        painter.strokePath(path, QPen(Qt::black, 1));
        QVERIFY(painter.end());
    }

    // Every icon a page names by a literal name has an outline: a name missing from the table
    // would silently draw nothing.
    void everyIconThePagesNameIsDrawn()
    {
        // If the environment variable is unset the directory becomes /src/app/qml, finds no files,
        // and the check below fails instead of passing with nothing checked.
        const QDir pages(qEnvironmentVariable("TAVELO_SOURCE_DIR") + QStringLiteral("/src/app/qml"));
        const QStringList files = pages.entryList({QStringLiteral("*.qml")});
        QVERIFY(!files.isEmpty());
        // Matches a name, iconName or icon property not preceded by a dot or letter, so member
        // paths and longer names ending in these words are skipped; group 3 keeps the rest of the
        // line, and MultilineOption lets ^ and $ match at each line.
        const QRegularExpression line(QStringLiteral(R"((^|[^.A-Za-z])(name|iconName|icon)\s*:(.*)$)"),
                                      QRegularExpression::MultilineOption);
        // Only double-quoted strings of letters count, so an expression yields every quoted name
        // it holds, both of them in a ? "x" : "y", while bindings to variables contribute nothing.
        const QRegularExpression literal(QStringLiteral(R"re("([a-zA-Z]+)")re"));
        QSet<QString> names;
        for (const QString &file : files) {
            QFile source(pages.filePath(file));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            for (auto found = line.globalMatch(text); found.hasNext();) {
                const QString rest = found.next().captured(3);
                for (auto name = literal.globalMatch(rest); name.hasNext();)
                    names.insert(name.next().captured(1));
            }
        }
        // A known name must be among those found, so a scan that matched nothing fails here rather
        // than passing an empty loop.
        QVERIFY(names.contains(QStringLiteral("cup")));
        for (const QString &name : std::as_const(names))
            QVERIFY2(!LineIcons::outline(name).isEmpty(), qPrintable(name));
        QVERIFY(LineIcons::outline(u"noSuchIcon").isEmpty());
    }

    // Each row names an icon, whether it is filled, one pixel that must carry ink and one that
    // must stay clear; at 24 pixels a pixel coordinate equals a grid unit.
    void drawing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QPoint>("inked");
        QTest::addColumn<QPoint>("blank");
        // The check's stroke passes through (10, 17.5) on the 24-unit grid.
        QTest::newRow("stroke") << "check" << false << QPoint(10, 17) << QPoint(2, 2);
        // The head of "person" is a circle around (12, 8): empty inside when outlined.
        QTest::newRow("outlined circle") << "person" << false << QPoint(12, 4) << QPoint(12, 8);
        QTest::newRow("filled circle") << "person" << true << QPoint(12, 8) << QPoint(2, 2);
    }
    void drawing()
    {
        QFETCH(QString, name);
        QFETCH(bool, filled);
        QFETCH(QPoint, inked);
        QFETCH(QPoint, blank);
        const QColor green(0x10, 0x80, 0x30);
        const QImage image = LineIcons::render(name, 24, green, filled);
        QCOMPARE(image.size(), QSize(24, 24));
        // The edge of a stroke covers part of a pixel: at least half of it here.
        const QColor ink = image.pixelColor(inked);
        QVERIFY2(ink.alpha() >= 128, qPrintable(QString::number(ink.alpha())));
        // Each channel may differ by 2 from the colour asked for, leaving room for rounding in a
        // partly covered pixel.
        QVERIFY(std::abs(ink.red() - green.red()) <= 2 && std::abs(ink.green() - green.green()) <= 2
                && std::abs(ink.blue() - green.blue()) <= 2);
        QCOMPARE(image.pixelColor(blank).alpha(), 0);
    }

    // An id reads name/colour/third part; in these rows the colour is eight hex digits in red,
    // green, blue, alpha order, so ff000080 is red at alpha 128. The third part is 0 in every row.
    void providerReadsItsAddress_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("color");
        QTest::newRow("colour with alpha, size asked")
            << "check/ff000080/0" << QSize(48, 48) << QSize(48, 48) << QColor(255, 0, 0, 128);
        // An invalid requested size falls back to the 24-unit grid.
        QTest::newRow("no size asked: the grid's")
            << "check/0000ffff/0" << QSize() << QSize(24, 24) << QColor(0, 0, 255);
        // A colour that is not eight hex digits, whether a word or a three-digit short form, gives
        // opaque black.
        QTest::newRow("unreadable colour: black") << "check/red/0" << QSize(24, 24) << QSize(24, 24) << QColor(0, 0, 0);
        QTest::newRow("short colour: black") << "check/fff/0" << QSize(24, 24) << QSize(24, 24) << QColor(0, 0, 0);
    }
    void providerReadsItsAddress()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, size);
        QFETCH(QColor, color);
        LineIcons::Provider provider;
        QSize reported;
        const QImage image = provider.requestImage(id, &reported, requested);
        QCOMPARE(reported, size);
        QCOMPARE(image.size(), size);
        // The most covered pixel of the stroke is in the colour asked for.
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
            }
        }
        // The most covered pixel must carry the colour's own alpha within 1, so for ff000080 it
        // reaches 128 and no further.
        QVERIFY2(std::abs(strongest.alpha() - color.alpha()) <= 1, qPrintable(QString::number(strongest.alpha())));
        QVERIFY(std::abs(strongest.red() - color.red()) <= 2 && std::abs(strongest.green() - color.green()) <= 2
                && std::abs(strongest.blue() - color.blue()) <= 2);
    }

    // An unknown name still gives a full 24 by 24 image, with no pixel covered even when filling
    // is asked for.
    void unknownIconIsTransparent()
    {
        const QImage image = LineIcons::render(u"noSuchIcon", 24, Qt::black, true);
        QCOMPARE(image.size(), QSize(24, 24));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }
};

TAVELO_TEST_MAIN(TestLineIcons)
#include "test_line_icons.moc"
