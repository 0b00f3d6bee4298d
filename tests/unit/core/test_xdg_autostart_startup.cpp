/*
 * Checks that XdgAutostartStartup writes, recognizes and removes a login autostart desktop entry
 * for a given executable, kept under a given configuration folder. Each test builds its subject
 * through entryFor, which pairs the temporary configuration folder with an executable path. The
 * asynchronous isEnabled and setEnabled are driven to completion with runSync. init deletes the
 * entry file before every test, while m_config lives as long as the test object. The data rows
 * expect isEnabled to be true only for a [Desktop Entry] group whose quoted Exec names this
 * executable and that is neither hidden nor switched off.
 */
#include "guarded_test_main.h"
#include "run_sync.h"

#include "core/xdg_autostart_startup.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::runSync;

namespace {

// The executable path most tests use; the hand-written Exec lines in the data rows quote this same
// path.
const QString kThisCopy = QStringLiteral("/opt/tavelo/tavelo");

// An unreadable or missing file yields an empty array, so comparing it with expected content fails
// instead of the helper stopping the test.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can plant an entry before setEnabled has ever made
// the autostart folder.
void writeAll(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestXdgAutostartStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    XdgAutostartStartup entryFor(const QString &executable) const
    {
        return XdgAutostartStartup(m_config.path(), executable);
    }

private slots:
    void init()
    {
        QVERIFY(m_config.isValid());
        // The entry file has a fixed name, so without this removal one test's entry would still be
        // there at the start of the next.
        QFile::remove(m_config.filePath("autostart/tavelo.desktop"));
    }

    void onWritesTheEntryAndOffRemovesIt()
    {
        XdgAutostartStartup entry = entryFor(kThisCopy);
        QCOMPARE(entry.entryPath(), m_config.filePath("autostart/tavelo.desktop"));
        QVERIFY(!runSync(entry.isEnabled()));
        QVERIFY(runSync(entry.setEnabled(true)));
        QVERIFY(runSync(entry.isEnabled()));
        QCOMPARE(fileBytes(entry.entryPath()),
                 QByteArray("[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Tavelo\n"
                            "Comment=Ouvre l’application à l’ouverture de session.\n"
                            "Exec=\"/opt/tavelo/tavelo\"\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n"));
        QVERIFY(runSync(entry.setEnabled(false)));
        QVERIFY(!QFile::exists(entry.entryPath()));
        QVERIFY(!runSync(entry.isEnabled()));
        // Already removed (by hand, or twice): still off, and reported as done.
        QVERIFY(runSync(entry.setEnabled(false)));
    }

    void anotherInstallationCountsAsOff()
    {
        // An entry written for another executable has the same file name, so this copy's
        // setEnabled(true) overwrites it, and afterwards the other path reads as off.
        QVERIFY(runSync(entryFor(QStringLiteral("/home/ana/old/tavelo")).setEnabled(true)));
        XdgAutostartStartup entry = entryFor(kThisCopy);
        QVERIFY(!runSync(entry.isEnabled()));
        QVERIFY(runSync(entry.setEnabled(true)));
        QVERIFY(runSync(entry.isEnabled()));
        QVERIFY(!runSync(entryFor(QStringLiteral("/home/ana/old/tavelo")).isEnabled()));
    }

    void entriesTheSessionWouldSkipCountAsOff_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        const QByteArray exec = "Exec=\"/opt/tavelo/tavelo\"\n";
        QTest::newRow("ours") << "[Desktop Entry]\n" + exec << true;
        QTest::newRow("hidden") << "[Desktop Entry]\n" + exec + "Hidden=true\n" << false;
        QTest::newRow("switched off") << "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n" + exec << false;
        // Here the Exec line sits under an action group, not under [Desktop Entry], so it is not
        // the entry's command.
        QTest::newRow("Exec in another group") << "[Desktop Action x]\n" + exec << false;
        QTest::newRow("unquoted path") << QByteArray("[Desktop Entry]\nExec=/opt/tavelo/tavelo\n") << false;
        // The explicit length of 9 keeps the bytes after the leading NUL, which a plain C-string
        // literal would cut off.
        QTest::newRow("not a desktop entry") << QByteArray("\x00\x01garbage", 9) << false;
    }
    void entriesTheSessionWouldSkipCountAsOff()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        XdgAutostartStartup entry = entryFor(kThisCopy);
        writeAll(entry.entryPath(), content);
        QCOMPARE(runSync(entry.isEnabled()), enabled);
    }

    void pathsAreQuotedAndEscaped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("spaces") << "/opt/Mon Café/tavelo"
                                << "\"/opt/Mon Café/tavelo\"";
        // Two levels of escaping apply: the quoted-argument rule puts one backslash before a
        // quote, dollar or backquote, and the string rule then doubles that backslash, giving two.
        // A lone backslash therefore becomes four, and a percent sign is doubled.
        QTest::newRow("quote, dollar, backquote") << "/opt/a\"b$c`d/tavelo"
                                                  << "\"/opt/a\\\\\"b\\\\$c\\\\`d/tavelo\"";
        QTest::newRow("backslash") << "/opt/a\\b/tavelo"
                                   << "\"/opt/a\\\\\\\\b/tavelo\"";
        QTest::newRow("percent") << "/opt/100%/tavelo"
                                 << "\"/opt/100%%/tavelo\"";
        // A path that execValue cannot express gets an empty value, and pathsAreQuotedAndEscaped
        // expects setEnabled to fail and leave no file for it.
        QTest::newRow("line break: not writable") << "/opt/a\nb/tavelo"
                                                  << "";
        QTest::newRow("empty: not writable") << ""
                                             << "";
    }
    void pathsAreQuotedAndEscaped()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartStartup::execValue(path), exec);
        XdgAutostartStartup entry = entryFor(path);
        // These comparisons tie an empty execValue to a failed setEnabled, an entry that reads as
        // off, and no file on disk.
        QCOMPARE(runSync(entry.setEnabled(true)), !exec.isEmpty());
        QCOMPARE(runSync(entry.isEnabled()), !exec.isEmpty());
        QCOMPARE(QFile::exists(entry.entryPath()), !exec.isEmpty());
    }

    void unwritableFolderAnswersFalse()
    {
        // A configuration "folder" that is a file: the autostart folder cannot be made in it.
        const QString notAFolder = m_config.filePath("config-file");
        // The configuration folder is a regular file, so the autostart folder cannot be created
        // beneath it.
        writeAll(notAFolder, "not a folder");
        XdgAutostartStartup entry(notAFolder, kThisCopy);
        QVERIFY(!runSync(entry.setEnabled(true)));
        QVERIFY(!runSync(entry.isEnabled()));
        // Turning off with no entry present counts as success, and the last check shows the file
        // posing as the folder was left untouched.
        QVERIFY(runSync(entry.setEnabled(false))); // nothing there to remove
        QCOMPARE(fileBytes(notAFolder), QByteArray("not a folder"));
    }
};

TAVELO_TEST_MAIN(TestXdgAutostartStartup)
#include "test_xdg_autostart_startup.moc"
