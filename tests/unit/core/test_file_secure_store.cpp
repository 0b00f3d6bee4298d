/*
 * Tests FileSecureStore, which keeps keys and string values as one JSON object in a file, through
 * its coroutine read, write and remove driven by runSync. Each test builds a Fixture whose store
 * points into a folder that does not exist yet, so creating the folder is part of what is checked.
 * The cases cover round trips across store instances and concurrent writes that each rewrite the
 * whole file. They also cover corrupt content that reads as empty, removal of leftover temporaries
 * at the first opening, owner-only modes and failures raised as SecureStoreException.
 */
#include "guarded_test_main.h"
#include "core/file_secure_store.h"

#include "coroutine_helpers.h"
#include "file_mode.h"
#include "run_sync.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file, or anything that is not a JSON object, gives an empty object, so the
    // comparisons treat those cases alike.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A folder with a store whose file lives in a folder that does not exist yet.
struct Fixture
{
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("app-data"));
    QString path = folder + QStringLiteral("/secure_store.json");
    // Members initialise in declaration order, so dir exists before folder and path are derived,
    // and the store is built from the finished path.
    FileSecureStore store{path};
};

} // namespace

class TestFileSecureStore : public QObject
{
    Q_OBJECT

private slots:
    void writeReadOverwriteRemove()
    {
        Fixture f;
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::nullopt);
        QVERIFY(!QFile::exists(f.folder)); // reading creates nothing

        runSync(f.store.write(QStringLiteral("token"), QStringLiteral("abc")));
        // Non-ASCII text, quotes and a newline must survive JSON encoding.
        runSync(f.store.write(QStringLiteral("device"), QStringLiteral("\u0645\u0637\u0639\u0645 \"1\"\n")));
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::optional<QString>(QStringLiteral("abc")));

        runSync(f.store.write(QStringLiteral("token"), QStringLiteral("def")));
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::optional<QString>(QStringLiteral("def")));

        runSync(f.store.remove(QStringLiteral("token")));
        // Removing a key that was never written is not an error.
        runSync(f.store.remove(QStringLiteral("never-written")));
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(runSync(f.store.read(QStringLiteral("device"))),
                 std::optional<QString>(QStringLiteral("\u0645\u0637\u0639\u0645 \"1\"\n")));

        // Another instance on the same file sees the same values.
        FileSecureStore again(f.path);
        QCOMPARE(runSync(again.read(QStringLiteral("device"))),
                 std::optional<QString>(QStringLiteral("\u0645\u0637\u0639\u0645 \"1\"\n")));
    }

    void concurrentWritesKeepEveryKey_data()
    {
        QTest::addColumn<int>("writers");
        QTest::newRow("2") << 2;
        QTest::newRow("24") << 24;
    }

    void concurrentWritesKeepEveryKey()
    {
        QFETCH(int, writers);
        Fixture f;
        runSync(f.store.write(QStringLiteral("existing"), QStringLiteral("kept")));

        // All started before any finishes; each is a read-modify-write of the whole file.
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < writers; ++i)
            tasks.push_back(f.store.write(QStringLiteral("key%1").arg(i), QStringLiteral("value%1").arg(i)));
        // The remove runs alongside the writers, so "existing" must be gone at the end.
        tasks.push_back(f.store.remove(QStringLiteral("existing")));
        runSync(awaitAll(std::move(tasks)));

        const QJsonObject stored = fileObject(f.path);
        // The file must hold exactly writers keys, so 24 writers give 24 keys, with every write
        // kept and "existing" removed. A lost update would drop one of them.
        QCOMPARE(stored.size(), writers);
        for (int i = 0; i < writers; ++i)
            QCOMPARE(stored.value(QStringLiteral("key%1").arg(i)).toString(), QStringLiteral("value%1").arg(i));
        // Only the store file is left, so none of the writes left a temporary behind.
        QCOMPARE(QDir(f.folder).entryList(QDir::Files | QDir::Hidden), QStringList({"secure_store.json"}));
    }

    void corruptFileReadsAsEmptyAndIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray::fromHex("0001fe206e6f74206a736f6e"); // "\0\1\xfe not json"
        QTest::newRow("cut short") << QByteArray("{\"token\": \"ab");
        QTest::newRow("array") << QByteArray("[\"token\", \"abc\"]");
        QTest::newRow("not a string") << QByteArray("{\"token\": 42}");
    }

    void corruptFileReadsAsEmptyAndIsReplaced()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder));
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Corrupt content reads as missing, and a remove on it succeeds.
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::nullopt);
        runSync(f.store.remove(QStringLiteral("token")));

        runSync(f.store.write(QStringLiteral("other"), QStringLiteral("v")));
        // The write replaces the corrupt content completely, and nothing of it is carried over.
        QCOMPARE(fileObject(f.path), QJsonObject({{"other", "v"}}));
        QCOMPARE(runSync(f.store.read(QStringLiteral("other"))), std::optional<QString>(QStringLiteral("v")));
    }

    // Temporary files left by writes that died go when the store first opens its file.
    void staleTemporaryFilesGoAtTheFirstOpening()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder));
        const QStringList stale{QStringLiteral(".secure_store.json.tmp-0123456789abcdef"),
                                QStringLiteral("secure_store.json.tmp-4242-1700000000-0")};
        for (const QString &name : stale) {
            QFile file(f.folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"token\": \"half-written");
        }
        QFile other(f.folder + QStringLiteral("/other.json"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        // This read is the store's first opening, which triggers the sweep. other.json is not a
        // temporary of this file, so it stays.
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(QDir(f.folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("other.json")});
    }

    void ownerOnlyFolderAndFile()
    {
        Fixture f;
        const QString nested = f.folder + QStringLiteral("/deeper/secure_store.json");
        FileSecureStore store(nested);
        runSync(store.write(QStringLiteral("token"), QStringLiteral("abc")));

        // The nested folder the store created is owner-only (0700), and the file is 0600.
        QCOMPARE(fileMode(f.folder + QStringLiteral("/deeper")), 0700);
        QCOMPARE(fileMode(nested), 0600);
    }

    void existingFileIsNarrowedToOwnerOnly()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder));
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        // The file starts at 0644 to show that a write narrows an existing file.
        QVERIFY(
            QFile::setPermissions(f.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

        runSync(f.store.write(QStringLiteral("token"), QStringLiteral("abc")));
        QCOMPARE(fileMode(f.path), 0600);
    }

    void unwritableLocationIsAStoreError()
    {
        Fixture f;
        // A file where the folder should be.
        QFile blocker(f.folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // Creating the folder fails because a file holds its name, and the store reports this as
        // SecureStoreException.
        QVERIFY_THROWS_EXCEPTION(SecureStoreException,
                                 runSync(f.store.write(QStringLiteral("token"), QStringLiteral("abc"))));
        // The store is still usable for reads, and the mutex was released by the failure.
        QCOMPARE(runSync(f.store.read(QStringLiteral("token"))), std::nullopt);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestFileSecureStore)
#include "test_file_secure_store.moc"
