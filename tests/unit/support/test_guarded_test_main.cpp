/*
 * Checks that execGuarded keeps a test run going after a case throws, by running this same
 * executable again as a child process. main picks the test object: with the environment variable
 * set it runs Victim, whose cases throw a std::runtime_error out of a coroutine driven by runSync,
 * throw an int, fail through QVERIFY or pass. Otherwise it runs TestGuardedTestMain, which starts
 * that child, waits for it and reads its standard output. The parent then checks the child's exit
 * code and the PASS and FAIL lines printed by the cases that come after each throw.
 */
#include "guarded_test_main.h"
#include "coroutine_helpers.h"
#include "run_sync.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

namespace {

// Only its presence counts in main, not its value; the parent sets it for the child alone.
const char *const kVictimVariable = "TAVELO_GUARDED_MAIN_VICTIM";

QCoro::Task<> failLater()
{
    // Suspends once, so the throw happens after the coroutine has been resumed from the event loop
    // rather than while runSync first starts it.
    co_await yieldToEventLoop();
    throw std::runtime_error("printer on fire");
}

} // namespace

// Run in a child process: cases that throw between cases that pass or fail plainly.
class Victim : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 1;
        QTest::newRow("throws from a coroutine") << 2;
        QTest::newRow("third fails") << 3;
        QTest::newRow("fourth") << 4;
    }
    // Row 2 throws out of runSync and row 3 fails through QVERIFY; row 4 passing shows that the
    // throw in row 2 did not end the data-driven run.
    void rows()
    {
        QFETCH(int, row);
        if (row == 2)
            runSync(failLater());
        QVERIFY(row != 3);
    }
    // A thrown value that is not a std::exception; with the throw in row 2 it makes the two
    // exceptions behind the exit code of 3.
    void throwsSomethingOdd() { throw 42; }
    void last() { QVERIFY(true); }
};

class TestGuardedTestMain : public QObject
{
    Q_OBJECT

private slots:
    // The cases after a thrown exception still run, and every failure counts.
    void casesAfterAnExceptionStillRun()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kVictimVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Starts this same program with no arguments; only the changed environment makes it run
        // Victim.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // Waits at most 60 seconds, and the case fails here on timeout.
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());

        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 3); // two exceptions and one plain failure
        QVERIFY2(output.contains(QStringLiteral("printer on fire")), qPrintable(output));
        for (const char *expected : {"PASS   : Victim::rows(first)", "FAIL!  : Victim::rows(third fails)",
                                     "PASS   : Victim::rows(fourth)", "PASS   : Victim::last()"})
            QVERIFY2(output.contains(QLatin1String(expected)), expected);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Set only in the child that casesAfterAnExceptionStillRun starts.
    if (std::getenv(kVictimVariable) != nullptr) {
        Victim victim;
        return testsupport::execGuarded(&victim, argc, argv);
    }
    TestGuardedTestMain test;
    return testsupport::execGuarded(&test, argc, argv);
}

#include "test_guarded_test_main.moc"
