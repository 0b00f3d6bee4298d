/*
 * Integration test of CupsSpooler against a private scheduler. initTestCase opens the listener and
 * starts cupsd. When anything needed is absent, it records a reason instead, and every test slot
 * then skips with that text. Otherwise it adds three raw queues that all point at the same
 * listener port. Each print test counts the listener's connections before printing and reads the
 * bytes of the newest one. cleanupTestCase stops the scheduler once all slots have run.
 */
#include "guarded_test_main.h"
#include "printing/cups_spooler.h"
#include "raw_print_listener.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

// Prints through a private CUPS scheduler started for this test: its own configuration, state
// and spool folders in a temporary folder, reached only through a Unix socket there. Its raw
// queue "test" sends jobs to a listener on 127.0.0.1, which must receive exactly the bytes.
class TestCupsSpooler : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // The cupsd child process, started once in initTestCase and kept running across every test
    // slot until cleanupTestCase.
    QProcess m_scheduler;
    // One listener shared by all three queues, so connections accumulate across tests and data
    // rows.
    RawPrintListener m_printer;
    // Empty means the scheduler and its queues are ready; set at most once, by initTestCase.
    QString m_skipReason;

    [[nodiscard]] QString path(const QString &name) const { return m_root.filePath(name); }

    // Searches PATH first, then /usr/sbin and /sbin; returns an empty string when the tool is in
    // none of them.
    static QString findTool(const QString &name)
    {
        const QString inPath = QStandardPaths::findExecutable(name);
        if (!inPath.isEmpty())
            return inPath;
        return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }

    // Runs a CUPS command-line tool against the private scheduler; returns its error text, or
    // nothing when it succeeded.
    std::optional<QString> runTool(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the tool at the private scheduler's socket instead of the system one.
        environment.insert(QStringLiteral("CUPS_SERVER"), path(QStringLiteral("cups.sock")));
        process.setProcessEnvironment(environment);
        process.start(findTool(tool), arguments);
        // Bounded at 15 s; on time-out the tool is killed and given 5 s more to exit, so no child
        // outlives the call.
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished(5000);
            return tool + QStringLiteral(" did not finish");
        }
        // A crash and a non-zero exit both count as failure; the reported text is the tool's
        // trimmed standard error.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return tool + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }

    bool writeFile(const QString &name, const QString &text)
    {
        QFile file(path(name));
        // The file closes when it leaves scope, so its contents are on disk before cupsd reads
        // them.
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }

    // Returns why the scheduler cannot run here, or nothing once it answers.
    std::optional<QString> startScheduler()
    {
        // Checks run in order and the first failing one becomes the skip reason.
        if (!CupsSpooler::isAvailable())
            return QStringLiteral("built without libcups");
#ifndef Q_OS_LINUX
        return QStringLiteral("the private scheduler is set up for Linux only");
#else
        const QString cupsd = findTool(QStringLiteral("cupsd"));
        if (cupsd.isEmpty())
            return QStringLiteral("cupsd not found");
        if (findTool(QStringLiteral("lpadmin")).isEmpty())
            return QStringLiteral("lpadmin not found");
        if (geteuid() != 0)
            return QStringLiteral("a private cupsd needs root (it hands its spool files to the lp user)");
        if (!m_root.isValid())
            return QStringLiteral("no temporary folder");

        // The scheduler's backends run as the lp user and must reach the spool folder.
        QFile::setPermissions(m_root.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // These are the folders that cups-files.conf below names; mkpath creates each one under
        // the temporary root.
        for (const char *folder : {"conf", "state", "cache", "log", "spool", "tmp"})
            QDir(m_root.path()).mkpath(QLatin1String(folder));

        const QString socket = path(QStringLiteral("cups.sock"));
        // The scheduler listens only on the socket path, with no TCP port, and its access rules
        // are left open so the tools need no credentials.
        const bool written =
            writeFile(QStringLiteral("conf/cupsd.conf"),
                      QStringLiteral("Listen %1\n"
                                     "LogLevel warn\n"
                                     "Browsing No\n"
                                     "WebInterface No\n"
                                     "DefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                          .arg(socket))
            && writeFile(QStringLiteral("conf/cups-files.conf"),
                         QStringLiteral("ServerRoot %1/conf\n"
                                        "StateDir %1/state\n"
                                        "CacheDir %1/cache\n"
                                        "RequestRoot %1/spool\n"
                                        "TempDir %1/tmp\n"
                                        "ErrorLog %1/log/error_log\n"
                                        "AccessLog %1/log/access_log\n"
                                        "PageLog %1/log/page_log\n"
                                        "SystemGroup root\n")
                             .arg(m_root.path()));
        if (!written)
            return QStringLiteral("cannot write the scheduler's configuration");

        // The scheduler ends with this test, even when the test dies.
        m_scheduler.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Merged channels let a single readAll show everything cupsd printed when it fails to come
        // up.
        m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground, so this QProcess owns it; -c and -s name the two files
        // written above.
        m_scheduler.start(cupsd,
                          {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("conf/cupsd.conf")),
                           QStringLiteral("-s"), path(QStringLiteral("conf/cups-files.conf"))});
        if (!m_scheduler.waitForStarted(10000))
            return QStringLiteral("cupsd did not start: ") + m_scheduler.errorString();
        // Waits up to 10 s for the socket file, stopping early if cupsd exits. The state is
        // checked again afterwards because an exit also ends the wait.
        const bool listening = QTest::qWaitFor(
            [&] { return QFile::exists(socket) || m_scheduler.state() == QProcess::NotRunning; }, 10000);
        if (!listening || m_scheduler.state() == QProcess::NotRunning)
            return QStringLiteral("the scheduler did not start: ") + QString::fromUtf8(m_scheduler.readAll()).trimmed();

        // Read by libcups on its first call, which comes after this.
        qputenv("CUPS_SERVER", socket.toUtf8());
        // lpstat -r succeeds only if the scheduler answers on the socket.
        if (const auto error = runTool(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
            return QStringLiteral("the scheduler does not answer: ") + *error;
        return std::nullopt;
#endif
    }

    std::optional<QString> addRawQueue(const QString &name, quint16 port)
    {
        // The scheduler's socket backend connects to this address and sends each job unchanged to
        // the listener.
        const QString device = QStringLiteral("socket://127.0.0.1:%1").arg(port);
        // CUPS 2.4 still makes raw queues, with a deprecation warning.
        return runTool(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), device,
                        QStringLiteral("-m"), QStringLiteral("raw")});
    }

private slots:
    void initTestCase()
    {
        // A listener that cannot open is a failure rather than a skip, since nothing could be
        // checked.
        if (!m_printer.listen())
            QFAIL("cannot listen on 127.0.0.1");
        if (const auto reason = startScheduler()) {
            m_skipReason = *reason;
            return;
        }
        // All three queues feed the same port; their mixed-case names are what the sorting test
        // relies on.
        for (const QString &queue : {QStringLiteral("test"), QStringLiteral("Bar"), QStringLiteral("ardoise")}) {
            if (const auto error = addRawQueue(queue, m_printer.port())) {
                m_skipReason = QStringLiteral("cannot create a raw queue: ") + *error;
                return;
            }
        }
    }

    void cleanupTestCase()
    {
        // Asks cupsd to stop first; it is killed only if it has not exited within 10 s.
        if (m_scheduler.state() != QProcess::NotRunning) {
            m_scheduler.terminate();
            if (!m_scheduler.waitForFinished(10000)) {
                m_scheduler.kill();
                m_scheduler.waitForFinished(5000);
            }
        }
    }

    void listsTheQueuesSortedCaseInsensitively()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        CupsSpooler spooler;
        // A case-sensitive sort would put "Bar" first; here "ardoise" leads.
        QCOMPARE(spooler.listPrinters(),
                 QStringList({QStringLiteral("ardoise"), QStringLiteral("Bar"), QStringLiteral("test")}));
    }

    void printsTheExactBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length 19 is given explicitly because the embedded NUL would otherwise end the byte
        // array early.
        QTest::newRow("ticket with control bytes, NUL and 0xFF")
            << QByteArray("\x1b@\x1b\x61\x01Table 4\n\x00\xff\x1dV\x41\x00", 19);
        // Each byte is (i*7 + i/512) & 0xff. For example, i = 513 gives 3591 + 1 = 3592, which
        // becomes 8, so the pattern shifts every 512 bytes.
        QByteArray raster(256 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < raster.size(); ++i)
            raster[i] = static_cast<char>((i * 7 + i / 512) & 0xff);
        QTest::newRow("256 KiB raster") << raster;
    }
    void printsTheExactBytes()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        QFETCH(QByteArray, bytes);
        // Earlier rows and tests have already left connections on the shared listener, so the
        // count is taken before printing.
        const qsizetype before = m_printer.connections().size();

        CupsSpooler().printRaw(QStringLiteral("test"), bytes);

        // The scheduler delivers the job on its own time, through its socket backend.
        QVERIFY2(m_printer.waitForClosed(before + 1, 30000), "the job never reached the printer");
        // Exactly one new connection means the job arrived in a single delivery.
        QCOMPARE(m_printer.connections().size(), before + 1);
        const QByteArray received = m_printer.connections().last().bytes;
        // Comparing sizes first shows the lengths on a mismatch; the content check uses QVERIFY so
        // 256 KiB is never printed.
        QCOMPARE(received.size(), bytes.size());
        QVERIFY(received == bytes);
    }

    void unknownQueueFailsWithTheSchedulersText()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        try {
            // "missing" is never added as a queue, so job creation has to fail.
            CupsSpooler().printRaw(QStringLiteral("missing"), QByteArray("\x1b@", 2));
            QFAIL("printing to a missing queue succeeded");
        } catch (const SpoolerException &error) {
            // Only the shape of the text is checked, since the error number and message come from
            // the scheduler.
            static const QRegularExpression shape(
                QStringLiteral("^Exception: cupsCreateJob failed \\(error \\d+: .+\\)\\.$"));
            QVERIFY2(shape.match(error.text()).hasMatch(), qPrintable(error.text()));
        }
    }
};

TAVELO_TEST_GUILESS_MAIN(TestCupsSpooler)
#include "test_cups_spooler.moc"
