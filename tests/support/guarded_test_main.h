#pragma once

// Test mains that keep going when an exception escapes a test function. Qt Test 6.4 reports
// "Caught unhandled exception", then rethrows it out of qExec and the binary aborts, so the
// cases after it never run. These mains catch it, count the case as failed and run the cases
// that remain (in a new round of qExec).

#include "guarded_test_main.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

namespace testsupport {

// Runs the test object's cases like QTest::qExec and returns the number of failures (at most
// 127). With command-line arguments it runs qExec once as asked and counts an escaped exception
// as one failure.
int execGuarded(QObject *testObject, int argc, char **argv);

// Test files of one area share an executable (tests/CMakeLists.txt): each file's main becomes a
// function registered under the file's name, and the shared main (tests/shared_test_main.cpp)
// runs the one its first argument names, so every file is still a test of its own.
using TestMain = int (*)(int argc, char **argv);
bool registerTestMain(const char *sourceFile, TestMain main);
// The registered test's name and the arguments that select it when the program starts itself
// again (execGuarded lists the cases that way); empty in an executable of one test file.
QString selectedTestName();
QStringList selectorArguments();
int runRegisteredTest(int argc, char **argv);

} // namespace testsupport

#ifdef TAVELO_SHARED_TEST_EXECUTABLE
// The application is named after the test file, as it was in an executable of its own (the
// standard folders a test uses are named after it, so tests run in parallel keep apart).
#define TAVELO_TEST_MAIN_WITH(TestObject, Application)                                                                 \
    static const bool tavelo_registered_##TestObject =                                                                 \
        testsupport::registerTestMain(__FILE__, [](int argc, char **argv) -> int {                                     \
            Application app(argc, argv);                                                                               \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
            QCoreApplication::setApplicationName(testsupport::selectedTestName());                                     \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return testsupport::execGuarded(&tc, argc, argv);                                                          \
        });
#else
#define TAVELO_TEST_MAIN_WITH(TestObject, Application)                                                                 \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        Application app(argc, argv);                                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return testsupport::execGuarded(&tc, argc, argv);                                                              \
    }
#endif

// QTEST_MAIN and QTEST_GUILESS_MAIN with the guard.
#define TAVELO_TEST_MAIN(TestObject) TAVELO_TEST_MAIN_WITH(TestObject, QGuiApplication)
#define TAVELO_TEST_GUILESS_MAIN(TestObject) TAVELO_TEST_MAIN_WITH(TestObject, QCoreApplication)
