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

} // namespace testsupport

#define TAVELO_TEST_MAIN_WITH(TestObject, Application) \
    int main(int argc, char *argv[]) \
    { \
        Application app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return testsupport::execGuarded(&tc, argc, argv); \
    }

// QTEST_MAIN and QTEST_GUILESS_MAIN with the guard.
#define TAVELO_TEST_MAIN(TestObject) TAVELO_TEST_MAIN_WITH(TestObject, QGuiApplication)
#define TAVELO_TEST_GUILESS_MAIN(TestObject) TAVELO_TEST_MAIN_WITH(TestObject, QCoreApplication)
