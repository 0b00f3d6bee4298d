// The installer for real: a probe program installs a file through the system's process runner;
// the stand-in installer records how it was started. The file starts detached with the four
// switches in order and the probe (the terminal) ends; a file that cannot start comes back.
#include "guarded_test_main.h"
#include "update/update_installer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifndef TAVELO_STAND_IN_INSTALLER
// Built without the tools: nothing to start.
#define TAVELO_STAND_IN_INSTALLER ""
#define TAVELO_INSTALL_PROBE ""
#define TAVELO_NO_STAND_IN 1
#endif

namespace {

struct ProbeRun
{
    int exitCode = -1;
    bool finished = false;
};

ProbeRun runProbe(const QString &file, const QString &record)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVELO_STAND_IN_RECORD"), record);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TAVELO_INSTALL_PROBE), {file});
    ProbeRun run;
    run.finished = probe.waitForFinished(60000);
    run.exitCode = probe.exitCode();
    if (!run.finished)
        probe.kill();
    return run;
}

// The detached installer writes its record on its own time: wait for it, boundedly.
QByteArray waitForRecord(const QString &path)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray content = file.readAll();
            if (content.endsWith('\n'))
                return content;
        }
        QThread::msleep(20);
    }
    return {};
}

} // namespace

class TestUpdateInstaller : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
#ifdef TAVELO_NO_STAND_IN
        QSKIP("built without the tools (stand-in installer)");
#endif
    }

    void startsDetachedWithTheSwitchesAndTheTerminalEnds()
    {
        // A downloaded file: a copy of the stand-in without the execute permission it had.
        const QString file = m_folder.filePath(QStringLiteral("tavelo-0.3.87_94.exe"));
        QVERIFY(QFile::copy(QStringLiteral(TAVELO_STAND_IN_INSTALLER), file));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString record = m_folder.filePath(QStringLiteral("record.jsonl"));

        const ProbeRun run = runProbe(file, record);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);

        const QByteArray line = waitForRecord(record);
        QVERIFY2(!line.isEmpty(), "the installer never ran");
        const QJsonObject started = QJsonDocument::fromJson(line.trimmed()).object();
        QCOMPARE(started.value("arguments").toArray().toVariantList(),
                 (QVariantList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));
        QCOMPARE(QFileInfo(started.value("program").toString()).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
        QCOMPARE(UpdateInstaller::switches().size(), 4);
    }

    void comesBackWhenTheFileCannotStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "-" for no file
        QTest::newRow("missing") << "tavelo-missing.exe" << QByteArray("-");
        QTest::newRow("not a program") << "tavelo-text.exe" << QByteArray("MZ this is not a program\n");
        QTest::newRow("empty") << "tavelo-empty.exe" << QByteArray();
    }
    void comesBackWhenTheFileCannotStart()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString file = m_folder.filePath(name);
        if (content != "-") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        const QString record = m_folder.filePath(name + QStringLiteral(".record"));
        const ProbeRun run = runProbe(file, record);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 3);
        QVERIFY(!QFile::exists(record));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestUpdateInstaller)
#include "test_update_installer.moc"
