/*
 * Tests writeFileDurably and the cleanup of leftover temporary files. Each case runs in a fresh
 * QTemporaryDir and checks the target's bytes, the folder's entries and, where relevant, the file
 * mode. The failure cases put a folder at the target path, apply a FileSizeLimit so the write
 * fails midway, or make the folder read-only. Each expects DurableFileException, with the old
 * content intact and no temporary left behind. The sweep cases list which leftover names count as
 * temporaries of one target, and check that StaleTemporaryFileSweep cleans each target only once.
 * Umask scopes the process umask so the permission rows can compare exact modes.
 */
#include "guarded_test_main.h"
#include "core/durable_file.h"

#include "file_mode.h"
#include "file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returning a marker instead of failing makes an unreadable file show up as a mismatch, not as
    // empty content.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entriesOf(const QString &folder)
{
    // Hidden and System are included so dot-prefixed temporaries are listed. Sorting by name gives
    // the lists a fixed order for comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class Umask
{
public:
    // ::umask returns the previous mask. The object keeps that mask and the destructor restores
    // it, so a row's umask does not carry over into later tests.
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) { }
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

} // namespace

class TestDurableFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesContent_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << QByteArray() << false << QByteArray("{\"a\":1}");
        QTest::newRow("longer old content is cut") << QByteArray(5000, 'x') << true << QByteArray("short");
        QTest::newRow("empty new content") << QByteArray("old") << true << QByteArray();
        QTest::newRow("binary with NUL bytes") << QByteArray("old") << true << QByteArray("a\0b\0\xff", 5);
        QTest::newRow("several megabytes") << QByteArray("old") << true << QByteArray(3 * 1024 * 1024 + 7, 'q');
    }

    void replacesContent()
    {
        QFETCH(QByteArray, old);
        QFETCH(bool, oldExists);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("offline.json"));
        if (oldExists)
            writePlain(path, old);

        // Whether or not an old file exists, the result must be exactly the new bytes, however
        // long the old content was.
        writeFileDurably(path, bytes);

        QCOMPARE(readAll(path), bytes);
        // Only the target remains, so the temporary used for the write is gone.
        QCOMPARE(entriesOf(dir.path()), QStringList({"offline.json"}));
    }

    void failureKeepsOldContent_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("target is a folder") << QStringLiteral("folder");
        QTest::newRow("write fails midway") << QStringLiteral("size limit");
        QTest::newRow("folder not writable") << QStringLiteral("read-only folder");
    }

    void failureKeepsOldContent()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("data.json"));
        const QByteArray old("old content");
        QStringList expectedEntries({"data.json"});

        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data.json")));
            // With a folder at the target path, the old content lives in a file inside it, and
            // that file is what must survive.
            writePlain(path + QStringLiteral("/inside"), old);
        } else {
            writePlain(path, old);
        }
        if (fault == QLatin1String("read-only folder")) {
            // root ignores permission bits, so this fault cannot be produced under root.
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        }

        {
            // The limit exists only for the size-limit row. It is destroyed at the end of the
            // block, before the checks below read files.
            std::unique_ptr<FileSizeLimit> limit;
            if (fault == QLatin1String("size limit"))
                limit = std::make_unique<FileSizeLimit>(1024);
            // The 64 KiB of content exceed the 1024 limit, so in that row the write fails partway.
            QVERIFY_THROWS_EXCEPTION(DurableFileException, writeFileDurably(path, QByteArray(64 * 1024, 'n')));
        }
        // Owner write is restored so that QTemporaryDir can delete the folder's contents later.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        if (fault == QLatin1String("folder"))
            QCOMPARE(readAll(path + QStringLiteral("/inside")), old);
        else
            QCOMPARE(readAll(path), old);
        // The old file is the only entry, so no temporary file was left behind.
        QCOMPARE(entriesOf(dir.path()), expectedEntries); // no temporary file left behind
    }

    void failureMessageNamesTheFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("missing-folder/data.json"));
        try {
            writeFileDurably(path, "x");
            QFAIL("no exception for a missing folder");
        } catch (const DurableFileException &error) {
            QVERIFY2(error.message().contains(QStringLiteral("data.json")), qPrintable(error.message()));
        }
        // A missing parent folder is reported and is not created.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing-folder"))));
    }

    // What a crash between creating the temporary file and the rename leaves behind goes; what
    // belongs to other targets or is not of that form stays.
    void staleTemporaryFilesOfOneTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        // This form is a dot prefix, the target name, ".tmp-" and exactly 16 lowercase hex digits.
        QTest::newRow("this platform's form") << ".queue.json.tmp-0123456789abcdef" << true;
        // This form is the target name and ".tmp-" followed by three dash-separated numbers, with
        // no dot prefix.
        QTest::newRow("the Windows form") << "queue.json.tmp-4242-1700000000-3" << true;
        QTest::newRow("another target's") << ".other.json.tmp-0123456789abcdef" << false;
        QTest::newRow("a longer name") << ".queue.json.bak.tmp-0123456789abcdef" << false;
        QTest::newRow("not 16 hex digits") << ".queue.json.tmp-0123" << false;
        QTest::newRow("capital hex digits") << ".queue.json.tmp-0123456789ABCDEF" << false;
        QTest::newRow("the Windows form cut short") << "queue.json.tmp-4242-17" << false;
        QTest::newRow("the target itself") << "queue.json" << false;
        QTest::newRow("a plain .tmp file") << "queue.json.tmp" << false;
    }

    void staleTemporaryFilesOfOneTarget()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writePlain(dir.filePath(name), "{\"orders\": [");
        // The return value is the number of files removed: 1 for a matching leftover and 0
        // otherwise.
        QCOMPARE(removeStaleTemporaryFiles(dir.filePath(QStringLiteral("queue.json"))), removed ? 1 : 0);
        QCOMPARE(QFile::exists(dir.filePath(name)), !removed);
    }

    void staleTemporaryFilesOfAWriteThatDied()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("queue.json"));
        writeFileDurably(path, "old");
        // A write that dies after creating its temporary file.
        QFile::copy(path, dir.filePath(QStringLiteral(".queue.json.tmp-00000000deadbeef")));
        StaleTemporaryFileSweep sweep;
        // The first sweep of this target removes the leftover.
        sweep.sweepOnce(path);
        QCOMPARE(entriesOf(dir.path()), QStringList({"queue.json"}));
        // Once per target: a temporary file that appears later belongs to a running write.
        writePlain(dir.filePath(QStringLiteral(".queue.json.tmp-00000000feedface")), "new");
        sweep.sweepOnce(path);
        QCOMPARE(entriesOf(dir.path()), QStringList({".queue.json.tmp-00000000feedface", "queue.json"}));
        // A target in a missing folder removes nothing and does not throw.
        QCOMPARE(removeStaleTemporaryFiles(dir.filePath(QStringLiteral("missing-folder/queue.json"))), 0);
    }

    void permissions_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("oldMode");
        QTest::addColumn<int>("expectedMode");
        // An oldMode of -1 means no file exists before the write.
        QTest::newRow("owner only, new file") << int(FileAccess::OwnerOnly) << 022 << -1 << 0600;
        QTest::newRow("owner only narrows an open file") << int(FileAccess::OwnerOnly) << 022 << 0644 << 0600;
        // The row expects 0600 even under a 0277 umask, which would strip owner write from a mode
        // given at creation.
        QTest::newRow("owner only despite a strict umask") << int(FileAccess::OwnerOnly) << 0277 << -1 << 0600;
        // Default leaves the mode to the umask: 0666 with 022 cleared gives 0644, and with 002
        // cleared gives 0664.
        QTest::newRow("default follows the umask") << int(FileAccess::Default) << 022 << -1 << 0644;
        QTest::newRow("default, group-writable umask") << int(FileAccess::Default) << 002 << -1 << 0664;
    }

    void permissions()
    {
        QFETCH(int, access);
        QFETCH(int, umask);
        QFETCH(int, oldMode);
        QFETCH(int, expectedMode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("secrets.json"));
        if (oldMode >= 0) {
            writePlain(path, "old");
            // Starting from an existing 0644 file shows that narrowing applies to existing files,
            // not only to new ones.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
        }

        {
            const Umask mask(static_cast<mode_t>(umask));
            writeFileDurably(path, "secret", static_cast<FileAccess>(access));
        }

        QCOMPARE(fileMode(path), expectedMode);
        QCOMPARE(readAll(path), QByteArray("secret"));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestDurableFile)
#include "test_durable_file.moc"
