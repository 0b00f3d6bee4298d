/*
 * Checks the exact ESC/POS bytes that EscPosBuilder emits. Each command method appends a fixed
 * byte sequence. Text keeps only the low byte of each UTF-16 code unit and drops any unit whose
 * low byte is a C0 control or DEL, so printed text cannot carry printer commands. Data-driven rows
 * pair a builder step or a string with the expected bytes. The last checks cover every code unit
 * exhaustively and confirm that chained calls and append() keep their order.
 */
#include "guarded_test_main.h"
#include "printing/escpos_builder.h"

#include "byte_piece.h"

#include <QTest>

#include <functional>

class TestEscPosBuilder : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void keepsTextBytes_data();
    void keepsTextBytes();
    void dropsControlBytes_data();
    void dropsControlBytes();
    void noCodeUnitYieldsAControlByte();
    void chainsInOrder();
};

using Step = std::function<void(EscPosBuilder &)>;
// Registers the std::function type with the meta-type system so that it can be a QTest column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(Step)

void TestEscPosBuilder::commands_data()
{
    // Each row stores a lambda that calls one builder method; it runs on a fresh builder, so the
    // comparison sees only that method's bytes.
    QTest::addColumn<Step>("step");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ESC @") << Step([](EscPosBuilder &b) { b.initialize(); }) << stream({27, 64});
    QTest::newRow("ESC a 1") << Step([](EscPosBuilder &b) { b.alignCenter(); }) << stream({27, 97, 1});
    QTest::newRow("ESC a 0") << Step([](EscPosBuilder &b) { b.alignLeft(); }) << stream({27, 97, 0});
    // 17 is 0x11: the high nibble doubles the width and the low nibble doubles the height, as the
    // decoder tests read GS ! 0x10 and 0x01.
    QTest::newRow("GS ! 17") << Step([](EscPosBuilder &b) { b.doubleSize(); }) << stream({29, 33, 17});
    QTest::newRow("GS ! 0") << Step([](EscPosBuilder &b) { b.normalSize(); }) << stream({29, 33, 0});
    QTest::newRow("ESC E 1") << Step([](EscPosBuilder &b) { b.boldOn(); }) << stream({27, 69, 1});
    QTest::newRow("ESC E 0") << Step([](EscPosBuilder &b) { b.boldOff(); }) << stream({27, 69, 0});
    QTest::newRow("LF") << Step([](EscPosBuilder &b) { b.lineFeed(); }) << stream({10});
    // Mode 66 takes one feed parameter, here 0, and the decoder tests read it as a partial cut.
    QTest::newRow("GS V 66 0") << Step([](EscPosBuilder &b) { b.feedAndCut(); }) << stream({29, 86, 66, 0});
    // line() writes the text and then a single LF (10).
    QTest::newRow("line") << Step([](EscPosBuilder &b) { b.line(u"Eau"); }) << stream({"Eau", 10});
    // An empty line still produces its LF, so a blank line reaches the printer.
    QTest::newRow("empty line") << Step([](EscPosBuilder &b) { b.line(u""); }) << stream({10});
}

void TestEscPosBuilder::commands()
{
    QFETCH(Step, step);
    QFETCH(QByteArray, expected);

    EscPosBuilder builder;
    step(builder);
    QCOMPARE(builder.bytes(), expected);
}

void TestEscPosBuilder::keepsTextBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ascii") << QStringLiteral("Table : 5") << QByteArray("Table : 5");
    QTest::newRow("space and tilde") << QStringLiteral(" ~") << QByteArray(" ~");
    // é is U+00E9, so its low byte 0xE9 is its Latin-1 byte.
    QTest::newRow("latin-1 letter as its byte") << QStringLiteral("Thé") << QByteArray("Th\xE9");
    QTest::newRow("no-break space") << QString(QChar(0x00A0)) << QByteArray("\xA0");
    // Only 0x00–0x1F and 0x7F are filtered, so U+0085 passes as byte 0x85.
    QTest::newRow("C1 range is not an ESC/POS control") << QString(QChar(0x0085)) << QByteArray("\x85");
    // Non-Latin text is truncated, not converted: U+0634 gives 0x34 '4', U+0627 gives 0x27
    // apostrophe and U+064A gives 0x4A 'J'.
    QTest::newRow("arabic letters keep their low bytes")
        << QStringLiteral("شاي") << QByteArray("4'J"); // U+0634 U+0627 U+064A
    // € is U+20AC, so only 0xAC reaches the stream.
    QTest::newRow("euro sign keeps its low byte") << QStringLiteral("€") << QByteArray("\xAC");
}

void TestEscPosBuilder::keepsTextBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    EscPosBuilder builder;
    builder.text(text);
    QCOMPARE(builder.bytes(), expected);
}

void TestEscPosBuilder::dropsControlBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Only 0x1D and 0x00 are removed, while 'V' (0x56) and 'B' (0x42) stay as plain letters, so
    // the cut sequence turns into harmless text.
    QTest::newRow("cut command") << QStringLiteral("Le\x1d\x56\x42\x00Port") << QByteArray("LeVBPort");
    QTest::newRow("drawer kick") << QStringLiteral("A\x1b\x70\x00\x19\xfa") << QByteArray("Ap\xFA");
    // Every byte of the DLE DC4 sequence is a control byte, so nothing after "cash" survives.
    QTest::newRow("real-time drawer pulse") << QStringLiteral("cash\x10\x14\x01\x00\x05") << QByteArray("cash");
    // Tab, CR and LF inside the text are dropped too, so only line() itself ends a line.
    QTest::newRow("tab, CR and LF") << QStringLiteral("a\tb\rc\nd") << QByteArray("abcd");
    QTest::newRow("DEL") << QStringLiteral("a\x7f"
                                           "b")
                         << QByteArray("ab");
    // U+011B truncates to 0x1B, which is ESC; these rows show that the filter looks at the low
    // byte and not at the code point.
    QTest::newRow("U+011B arrives as ESC") << QStringLiteral("x\u011By") << QByteArray("xy");
    QTest::newRow("U+010A arrives as LF") << QStringLiteral("x\u010Ay") << QByteArray("xy");
    QTest::newRow("U+0100 arrives as NUL") << QStringLiteral("x\u0100y") << QByteArray("xy");
    QTest::newRow("U+017F arrives as DEL") << QStringLiteral("x\u017Fy") << QByteArray("xy");
    // U+1D1D has low byte 0x1D and is dropped, while U+1D56 has low byte 0x56 and is kept as 'V'.
    QTest::newRow("U+1D56 arrives as V, U+1D1D as GS") << QStringLiteral("\u1D1D\u1D56") << QByteArray("V");
    // U+060C truncates to 0x0C, a form feed.
    QTest::newRow("arabic comma arrives as FF") << QStringLiteral("a\u060Cb") << QByteArray("ab");
    // The pair D83D DE00 is handled one unit at a time: D83D gives 0x3D '=' and DE00 gives 0x00,
    // which is dropped.
    QTest::newRow("emoji: low surrogate arrives as NUL")
        << QStringLiteral("\U0001F600") << QByteArray("="); // D83D DE00
}

void TestEscPosBuilder::dropsControlBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    EscPosBuilder builder;
    builder.line(text);
    // line() appends one LF after the filtered text, hence expected + '\n'.
    QCOMPARE(builder.bytes(), expected + '\n');
}

void TestEscPosBuilder::noCodeUnitYieldsAControlByte()
{
    // Every one of the 65,536 code units: the printer sees a byte only when it is printable.
    int kept = 0;
    // Loops over all 65,536 units, including lone surrogates; the one-unit view passes each unit
    // exactly as it is.
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        EscPosBuilder builder;
        const auto codeUnit = static_cast<char16_t>(unit);
        builder.text(QStringView(&codeUnit, 1));
        const QByteArray bytes = builder.bytes();
        const auto low = static_cast<unsigned char>(unit & 0xFF);
        // Applies the builder's rule directly: a low byte in the C0 range or equal to DEL must
        // produce no output.
        const bool control = low < 0x20 || low == 0x7F;
        if (control) {
            QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("U+%1 was kept").arg(unit, 4, 16, QLatin1Char('0'))));
        } else {
            QCOMPARE(bytes.size(), 1);
            QCOMPARE(static_cast<unsigned char>(bytes.at(0)), low);
            ++kept;
        }
    }
    // 256 high bytes times 223 printable low bytes (256 minus 32 C0 codes minus DEL) gives 57,088
    // kept units.
    QCOMPARE(kept, 256 * (256 - 33));
}

void TestEscPosBuilder::chainsInOrder()
{
    EscPosBuilder inner;
    inner.boldOn();
    EscPosBuilder builder;
    // append() places inner's ESC E 1 between ESC @ and the line, in call order, before ESC E 0
    // and GS V 66 0.
    builder.initialize().append(inner).line(u"A").boldOff().feedAndCut();
    QCOMPARE(builder.bytes(), stream({27, 64, 27, 69, 1, "A", 10, 27, 69, 0, 29, 86, 66, 0}));
}

TAVELO_TEST_GUILESS_MAIN(TestEscPosBuilder)
#include "test_escpos_builder.moc"
