// The checksum of the cached bootstrap copy: the XXH64 algorithm's values (checked against the
// reference tool, xxhsum -H1), through every tail length and stripe.
#include "guarded_test_main.h"
#include "core/checksum64.h"

#include <QSet>
#include <QTest>

namespace {

// 1,000 printable characters, each (i * 7) % 90 after the space.
QByteArray patternOf(int length)
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char(32 + (i * 7) % 90));
    return bytes;
}

} // namespace

class TestChecksum64 : public QObject
{
    Q_OBJECT

private slots:
    void valuesOfTheReference_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint64>("checksum");
        QTest::newRow("empty") << QByteArray() << quint64(0xef46db3751d8e999ULL);
        QTest::newRow("three bytes") << QByteArray("abc") << quint64(0x44bc2cf5ad770999ULL);
        QTest::newRow("one stripe, a word, a half word and bytes")
            << QByteArray("0123456789abcdef0123456789abcdef012") << quint64(0xf674e02f06c14d72ULL);
        QTest::newRow("a sentence") << QByteArray("Nobody inspects the spammish repetition")
                                    << quint64(0xfbcea83c8a378bf1ULL);
        QTest::newRow("100 bytes") << QByteArray(100, 'x') << quint64(0x92f0de5a88a3c094ULL);
        QTest::newRow("1,000 bytes") << patternOf(1000) << quint64(0xff58b9463243f3f8ULL);
    }
    void valuesOfTheReference()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint64, checksum);
        QCOMPARE(checksum64(bytes), checksum);
    }

    // A damaged copy is told from the written one: every single changed bit of every byte and
    // every shortened length give another checksum.
    void everyChangedBitAndLengthShows()
    {
        const QByteArray written = patternOf(70);
        const quint64 original = checksum64(written);
        QSet<quint64> seen{original};
        for (qsizetype at = 0; at < written.size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray damaged = written;
                damaged[at] = char(damaged[at] ^ (1 << bit));
                seen.insert(checksum64(damaged));
            }
        }
        for (qsizetype length = 0; length < written.size(); ++length)
            seen.insert(checksum64(QByteArrayView(written).first(length)));
        QCOMPARE(seen.size(), 1 + 70 * 8 + 70);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestChecksum64)
#include "test_checksum64.moc"
