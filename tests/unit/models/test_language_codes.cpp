// The language codes of names are held once for the process: lookups from several threads at
// once, and what happens when a process has met as many codes as it keeps.
#include "models/localized_names.h"

#include "guarded_test_main.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

class TestLanguageCodes : public QObject
{
    Q_OBJECT

private slots:
    // Records are read on worker threads while the screens look names up: new codes added on
    // one thread are found by every other, each name under its own code.
    void codesAddedOnSeveralThreadsAtOnce()
    {
        constexpr int kThreads = 4;
        constexpr int kCodes = 60;
        std::vector<std::unique_ptr<QThread>> threads;
        std::vector<QStringList> failures(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([t, &failures] {
                LocalizedNames names;
                // Each thread adds the codes in its own order (steps prime to the count).
                constexpr int kSteps[kThreads] = {7, 11, 13, 17};
                for (int i = 0; i < kCodes; ++i) {
                    const int n = (i * kSteps[t] + t) % kCodes;
                    names.insert(QStringLiteral("c%1").arg(n), QStringLiteral("name %1").arg(n));
                }
                for (int n = 0; n < kCodes; ++n) {
                    if (names.value(QStringLiteral("c%1").arg(n)) != QStringLiteral("name %1").arg(n))
                        failures[t].append(QStringLiteral("c%1").arg(n));
                }
                QString previous;
                for (const auto &[code, name] : names) {
                    if (!previous.isEmpty() && !(previous < code))
                        failures[t].append(QStringLiteral("order at ") + code);
                    previous = code;
                }
            }));
        }
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));
        for (int t = 0; t < kThreads; ++t)
            QVERIFY2(failures[t].isEmpty(), qPrintable(failures[t].join(u' ')));
    }

    // Past the last code a process keeps, names under new codes are left out; the codes met
    // before still work. Runs last: it fills this process's table.
    void zzBeyondTheLastCode()
    {
        LocalizedNames names;
        names.insert(QStringLiteral("fr"), QStringLiteral("Thé"));
        // Codes enough to fill the table whatever the cases before met; the ones past its end
        // are refused with a warning, counted here.
        static int refused = 0;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg && text.contains(QStringLiteral("too many language codes")))
                    ++refused;
            });
        for (int i = 0; i < LocalizedNames::kMostLanguageCodes; ++i) {
            LocalizedNames filler;
            filler.insert(QStringLiteral("x%1").arg(i), QStringLiteral("n"));
        }
        qInstallMessageHandler(previous);
        QVERIFY(refused > 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too many language codes")));
        names.insert(QStringLiteral("new"), QStringLiteral("lost"));
        QVERIFY(!names.contains(QStringLiteral("new")));
        QVERIFY(names.value(QStringLiteral("new")).isNull());
        QCOMPARE(names.size(), 1);
        names.insert(QStringLiteral("fr"), QStringLiteral("Tisane"));
        QCOMPARE(names.value(QStringLiteral("fr")), QStringLiteral("Tisane"));
        LocalizedNames again{{QStringLiteral("fr"), QStringLiteral("Café")}};
        QCOMPARE(again.value(QStringLiteral("fr")), QStringLiteral("Café"));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestLanguageCodes)
#include "test_language_codes.moc"
