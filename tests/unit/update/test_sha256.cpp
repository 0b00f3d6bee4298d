// SHA-256 through the platform's implementation: the FIPS 180-4 example messages, data added in
// pieces, files and file prefixes.
#include "guarded_test_main.h"
#include "update/sha256.h"
#include "update/update_exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// m_folder is a temporary directory; it is removed with the test object, and so are the files
// written into it.
class TestSha256 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // Writes all the bytes or aborts the whole run with qFatal, so a digest mismatch can never
    // come from a short fixture file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("digest");
        // Even an empty message must yield the full digest, and in the pieces loop below no data
        // is added at all.
        QTest::newRow("empty") << QByteArray() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << QByteArray("abc") << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                  << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
        // 1,000,000 bytes cut into 997-byte pieces gives 1003 full pieces and a final one of 9
        // bytes.
        QTest::newRow("million a") << QByteArray(1000000, 'a')
                                   << "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    }
    // The same digest is required three ways: one addData call, many uneven addData calls, and
    // reading the message back from a file.
    void knownDigests()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, digest);
        Sha256 whole;
        whole.addData(message);
        QCOMPARE(whole.hexResult(), digest);

        // In uneven pieces, and again on the same object after a result.
        Sha256 pieces;
        // hexResult must start a fresh hash; otherwise "unrelated" would be folded into the pieces
        // digest below.
        pieces.addData("unrelated");
        (void)pieces.hexResult();
        // 997 is not a multiple of the 64-byte block, so the pieces cut across block boundaries.
        for (qsizetype at = 0; at < message.size(); at += 997)
            pieces.addData(QByteArrayView(message).sliced(at, std::min<qsizetype>(997, message.size() - at)));
        QCOMPARE(pieces.hexResult(), digest);

        QCOMPARE(sha256OfFile(writeFile(QStringLiteral("message.bin"), message)), digest);
    }

    // Larger than one read, so the file is hashed in several reads; a prefix too.
    void filesAndPrefixes()
    {
        // 3 MiB plus 17 bytes, so the last read is a short, uneven tail.
        QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // A fixed seed makes the file's content the same on every run.
        QRandomGenerator generator(7);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        const QString path = writeFile(QStringLiteral("large.bin"), bytes);
        // Qt's one-shot hash serves as the reference, computed apart from Sha256.
        const auto expected = [](QByteArrayView data) {
            return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
        };
        QCOMPARE(sha256OfFile(path), expected(bytes));
        // Prefix lengths of 0, 1, 1 MiB and the whole file; addFile hashes only the first length
        // bytes.
        for (const qint64 length : {qint64(0), qint64(1), qint64(1 << 20), qint64(bytes.size())}) {
            Sha256 prefix;
            prefix.addFile(path, length);
            QCOMPARE(prefix.hexResult(), expected(QByteArrayView(bytes).first(length)));
        }
        Sha256 tooLong;
        // Asking for one byte more than the file holds throws UpdateException instead of hashing a
        // short read.
        QVERIFY_THROWS_EXCEPTION(UpdateException, tooLong.addFile(path, bytes.size() + 1));
        // A missing file also throws rather than returning any digest.
        QVERIFY_THROWS_EXCEPTION(UpdateException, (void)sha256OfFile(m_folder.filePath(QStringLiteral("missing"))));
    }

    // This build hashes with OpenSSL (the processor's SHA instructions), not Qt's own code.
    void usesThePlatformImplementation()
    {
#if defined(Q_OS_WIN)
        // The name is compared exactly, so any other reported implementation fails the test.
        QCOMPARE(Sha256::implementationName(), QStringLiteral("cng"));
#else
        QCOMPARE(Sha256::implementationName(), QStringLiteral("openssl"));
#endif
    }
};

TAVELO_TEST_GUILESS_MAIN(TestSha256)
#include "test_sha256.moc"
