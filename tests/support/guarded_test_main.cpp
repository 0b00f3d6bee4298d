/*
 * Runs a Qt Test object in rounds of QTest::qExec, each round writing a text log. After a round
 * that throws, the log shows which cases reached a verdict, and the next round runs only the cases
 * after the one that threw. The case list comes from starting the program again with -datatags. A
 * registry keyed by source file name lets several test files share one executable;
 * runRegisteredTest picks one test and remembers it for the application name and for that
 * relaunch.
 */
#include "guarded_test_main.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <vector>

namespace testsupport {
namespace {

// QTest::qExec takes its options as a command line.
int execWith(QObject *testObject, const QStringList &arguments)
{
    // argv only points into storage, so storage must live through the whole qExec call; a null
    // pointer ends the list as in a C argv.
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return QTest::qExec(testObject, static_cast<int>(storage.size()), argv.data());
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QStringLiteral("an exception not derived from std::exception");
    }
}

// Every case as "function" or "function:tag", in the order Qt Test runs them. The program
// lists them itself with -datatags ("Class function [tag]" per line) and exits, so it runs as a
// process of its own.
QStringList listCases(const QString &program, const QString &className)
{
    QProcess lister;
    lister.start(program, selectorArguments() << QStringLiteral("-datatags"));
    // If listing takes longer than 60 seconds the list is empty, and execGuarded then stops after
    // the round that threw.
    if (!lister.waitForFinished(60000))
        return {};
    QStringList cases;
    const QString prefix = className + QLatin1Char(' ');
    for (const QByteArray &raw : lister.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (!line.startsWith(prefix))
            continue;
        const QString rest = line.mid(prefix.size());
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        // For example 'Cls save empty' becomes 'save:empty' and 'Cls save' becomes 'save', the
        // forms Qt Test accepts as case arguments.
        cases.append(space < 0 ? rest : rest.left(space) + QLatin1Char(':') + rest.mid(space + 1));
    }
    return cases;
}

struct RoundLog
{
    QSet<QString> finished; // cases that reached a verdict, as "function:tag" or "function"
    int failures = 0;
};

// Reads the text log of one round. The case that threw is named without its tag in Qt's
// "Caught unhandled exception" line, so that line counts as a failure but not as a verdict.
RoundLog readRoundLog(const QString &logPath, const QString &className)
{
    RoundLog round;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return round;
    static const QStringList verdicts = {QStringLiteral("PASS   : "), QStringLiteral("FAIL!  : "),
                                         QStringLiteral("SKIP   : "), QStringLiteral("XPASS  : "),
                                         QStringLiteral("BPASS  : "), QStringLiteral("BFAIL  : ")};
    const QString prefix = className + QStringLiteral("::");
    for (const QByteArray &raw : log.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // Failures are counted before the exception line is skipped, so that line still adds one
        // if it begins with FAIL!.
        if (line.startsWith(QStringLiteral("FAIL!  : ")))
            ++round.failures;
        if (line.contains(QStringLiteral("Caught unhandled exception")))
            continue;
        for (const QString &verdict : verdicts) {
            if (!line.startsWith(verdict + prefix))
                continue;
            const QString name = line.mid(verdict.size() + prefix.size());
            const qsizetype open = name.indexOf(QLatin1Char('('));
            // A FAIL! line has a message after the name, and the message may hold parentheses, so
            // the tag ends at the first ') ', while other lines end at the last ')'. Example:
            // 'save(empty) 'ok' returned FALSE. ()' gives open 4 and end 10, so the case is
            // 'save:empty'.
            const qsizetype close = name.indexOf(QStringLiteral(") "));
            const qsizetype end = close < 0 ? name.lastIndexOf(QLatin1Char(')')) : close;
            if (open < 0 || end < open)
                continue;
            const QString function = name.left(open);
            const QString tag = name.mid(open + 1, end - open - 1);
            // An untagged case is logged as 'save()', with an empty tag, and is stored as plain
            // 'save' to match listCases.
            round.finished.insert(tag.isEmpty() ? function : function + QLatin1Char(':') + tag);
        }
    }
    return round;
}

struct RegisteredTests
{
    std::map<QString, TestMain> mains; // by test file name, sorted for the listing
    QString selected;
};

RegisteredTests &registeredTests()
{
    // A function-local static is built on first use, so registrations made by static initializers
    // in other files find it ready.
    static RegisteredTests tests;
    return tests;
}

} // namespace

bool registerTestMain(const char *sourceFile, TestMain main)
{
    // For example a source path ending in tst_orders.cpp registers as 'tst_orders'; two files with
    // the same name could not be chosen apart on the command line, so the program aborts.
    const QString name = QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName();
    const bool added = registeredTests().mains.emplace(name, main).second;
    if (!added) {
        std::fprintf(stderr, "Two test files are named %s in one test executable\n", qPrintable(name));
        std::abort();
    }
    return added;
}

QString selectedTestName()
{
    return registeredTests().selected;
}

QStringList selectorArguments()
{
    const QString &selected = registeredTests().selected;
    return selected.isEmpty() ? QStringList() : QStringList{selected};
}

int runRegisteredTest(int argc, char **argv)
{
    RegisteredTests &tests = registeredTests();
    const auto found = argc > 1 ? tests.mains.find(QString::fromLocal8Bit(argv[1])) : tests.mains.end();
    if (found == tests.mains.end()) {
        std::fprintf(stderr, "Usage: %s TEST [Qt Test options]\nTEST is one of:\n", argc > 0 ? argv[0] : "tests");
        for (const auto &[name, main] : tests.mains)
            std::fprintf(stderr, "  %s\n", qPrintable(name));
        return 2;
    }
    // selected is set before the test's main runs, so selectedTestName() can name the application
    // and selectorArguments() lets the relaunched lister reach this same test.
    tests.selected = found->first;
    // The test sees the command line it had in an executable of its own.
    std::vector<char *> arguments{argv[0]};
    // The test name is dropped: 'tests tst_orders -v2' reaches the test's main as 'tests -v2' with
    // argc 2.
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    return found->second(argc - 1, arguments.data());
}

int execGuarded(QObject *testObject, int argc, char **argv)
{
    const QString program = QString::fromLocal8Bit(argv[0]);
    if (argc > 1) {
        try {
            return QTest::qExec(testObject, argc, argv);
        } catch (...) {
            std::fprintf(stderr, "An exception escaped a test function: %s\n",
                         qPrintable(describe(std::current_exception())));
            return 1;
        }
    }

    QTemporaryDir folder;
    const QString logPath = folder.path() + QStringLiteral("/log.txt");
    const QString className = QString::fromLatin1(testObject->metaObject()->className());
    QStringList remaining; // empty: every case
    int failures = 0;
    for (;;) {
        // Each round reports to stdout and to the log that is read after a throw; once listed,
        // remaining names the cases still to run.
        QStringList arguments = {program, QStringLiteral("-o"), QStringLiteral("-,txt"), QStringLiteral("-o"),
                                 logPath + QStringLiteral(",txt")};
        arguments += remaining;
        try {
            failures += execWith(testObject, arguments);
            break;
        } catch (...) {
            std::printf("FAIL!  : %s: an exception escaped the case: %s\n", qPrintable(className),
                        qPrintable(describe(std::current_exception())));
        }
        if (remaining.isEmpty())
            remaining = listCases(program, className);
        // The first case without a verdict is the one that threw; the rest still runs.
        const RoundLog round = readRoundLog(logPath, className);
        // At least one failure is added, since the case that threw may have written no FAIL! line.
        failures += std::max(round.failures, 1);
        const QSet<QString> &finished = round.finished;
        // Example: with cases a, b:x, b:y and c, where b:y throws, the log finishes a and b:x,
        // which are dropped; b:y is dropped as the thrower, and the next round runs only c.
        while (!remaining.isEmpty() && finished.contains(remaining.first()))
            remaining.removeFirst();
        if (!remaining.isEmpty())
            remaining.removeFirst();
        // Nothing is left when the thrower was the last case or when listing failed.
        if (remaining.isEmpty())
            break;
        std::printf("Running the %lld cases after it.\n", static_cast<long long>(remaining.size()));
        std::fflush(stdout);
    }
    // The cap keeps large counts from wrapping in the exit status, which holds only eight bits.
    return std::min(failures, 127);
}

} // namespace testsupport
