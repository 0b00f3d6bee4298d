// The update policy: settings read into the switch and the maintenance window, and the window
// tested against local times, across midnight too.
#include "guarded_test_main.h"
#include "manual_clock.h"
#include "models/json_format_exception.h"
#include "update/update_policy.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed JSON or a top-level array gives a null document whose object() is empty, so such input
// reaches fromSettings() exactly like "{}".
QJsonObject policySettings(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

class TestUpdatePolicy : public QObject
{
    Q_OBJECT

private slots:
    // A missing or null switch means enabled. The long keys "update_window_*" take precedence over
    // the short "window_*" keys. A present but malformed long key is not replaced by the short
    // one; it leaves that bound unset. Times are hours:minutes padded to two digits ("7:5" becomes
    // "07:05"). Seconds, non-text values and signs are rejected, but values are not range-checked
    // ("25:99" is kept).
    void readsSettings_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("start"); // "" when absent
        QTest::addColumn<QString>("end");
        QTest::newRow("empty") << "{}" << true << ""
                               << "";
        QTest::newRow("disabled") << R"({"auto_update_enabled": false})" << false << ""
                                  << "";
        QTest::newRow("null switch counts as absent") << R"({"auto_update_enabled": null})" << true << ""
                                                      << "";
        QTest::newRow("window") << R"({"update_window_start": "22:00", "update_window_end": "06:00"})" << true
                                << "22:00"
                                << "06:00";
        QTest::newRow("short keys") << R"({"window_start": "2:0", "window_end": "5:30"})" << true << "02:00"
                                    << "05:30";
        QTest::newRow("long key wins") << R"({"update_window_start": "7:5", "window_start": "9:00"})" << true << "07:05"
                                       << "";
        QTest::newRow("present long key malformed")
            << R"({"update_window_start": "8h00", "window_start": "9:00"})" << true << ""
            << "";
        QTest::newRow("seconds") << R"({"window_start": "22:00:00", "window_end": "06:00"})" << true << ""
                                 << "06:00";
        QTest::newRow("not text") << R"({"window_start": 2200, "window_end": "06:00"})" << true << ""
                                  << "06:00";
        QTest::newRow("no range check") << R"({"window_start": "25:99", "window_end": "1:2"})" << true << "25:99"
                                        << "01:02";
        QTest::newRow("sign") << R"({"window_start": "-1:00", "window_end": "+2:00"})" << true << ""
                              << "";
    }
    void readsSettings()
    {
        QFETCH(QString, json);
        QFETCH(bool, enabled);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const UpdatePolicy policy = UpdatePolicy::fromSettings(policySettings(json));
        QCOMPARE(policy.autoUpdateEnabled, enabled);
        // value_or() turns an unset bound into an empty string, which is how the table's "" cells
        // mean absent.
        QCOMPARE(policy.windowStart.value_or(QString()), start);
        QCOMPARE(policy.windowEnd.value_or(QString()), end);
    }

    // Unlike a malformed window time, which is silently dropped, a switch that is present, not
    // null and not boolean makes fromSettings() throw.
    void nonBooleanSwitchFails_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("text") << R"({"auto_update_enabled": "true"})";
        QTest::newRow("number") << R"({"auto_update_enabled": 1})";
        QTest::newRow("object") << R"({"auto_update_enabled": {}})";
    }
    void nonBooleanSwitchFails()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatException, (void)UpdatePolicy::fromSettings(policySettings(json)));
    }

    // The start is inclusive and the end exclusive. When the start is later than the end, the
    // window wraps past midnight: 22:00–06:00 contains 22:00, 00:00 and 05:59:59 but not 06:00 or
    // 21:59:59. Equal bounds cover the whole day, and a missing bound leaves every time inside.
    void window_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("inside");
        QTest::newRow("night 23:30") << "22:00"
                                     << "06:00" << QTime(23, 30) << true;
        QTest::newRow("night 05:59") << "22:00"
                                     << "06:00" << QTime(5, 59, 59) << true;
        QTest::newRow("night 06:00") << "22:00"
                                     << "06:00" << QTime(6, 0) << false;
        QTest::newRow("night 21:59") << "22:00"
                                     << "06:00" << QTime(21, 59, 59) << false;
        QTest::newRow("night 22:00") << "22:00"
                                     << "06:00" << QTime(22, 0) << true;
        QTest::newRow("night midnight") << "22:00"
                                        << "06:00" << QTime(0, 0) << true;
        QTest::newRow("day 02:00") << "02:00"
                                   << "05:00" << QTime(2, 0) << true;
        QTest::newRow("day 04:59") << "02:00"
                                   << "05:00" << QTime(4, 59) << true;
        QTest::newRow("day 05:00") << "02:00"
                                   << "05:00" << QTime(5, 0) << false;
        QTest::newRow("day 12:00") << "02:00"
                                   << "05:00" << QTime(12, 0) << false;
        QTest::newRow("equal is all day") << "08:00"
                                          << "08:00" << QTime(3, 0) << true;
        QTest::newRow("no start") << ""
                                  << "08:00" << QTime(3, 0) << true;
        QTest::newRow("no end") << "08:00"
                                << "" << QTime(3, 0) << true;
    }
    void window()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QTime, now);
        QFETCH(bool, inside);
        // A default policy has no bounds, so only the non-empty cells set one, mirroring an absent
        // key in the settings.
        UpdatePolicy policy;
        if (!start.isEmpty())
            policy.windowStart = start;
        if (!end.isEmpty())
            policy.windowEnd = end;
        QCOMPARE(policy.isWithinWindow(now), inside);
    }

    // The window is in local time: 21:30 UTC is 23:30 in Paris in summer, inside 22:00–06:00.
    void windowUsesTheLocalZone()
    {
        const UpdatePolicy policy = UpdatePolicy::fromSettings(
            policySettings(R"({"update_window_start": "22:00", "update_window_end": "06:00"})"));
        const ManualClock paris(QDateTime(QDate(2024, 7, 1), QTime(21, 30), QTimeZone::utc()),
                                QTimeZone(QByteArrayLiteral("Europe/Paris")));
        // The same instant read in UTC is 21:30, before the window opens, so only the clock's zone
        // separates the two results.
        const ManualClock utc(QDateTime(QDate(2024, 7, 1), QTime(21, 30), QTimeZone::utc()), QTimeZone::utc());
        QVERIFY(policy.isWithinWindow(paris));
        QVERIFY(!policy.isWithinWindow(utc));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestUpdatePolicy)
#include "test_update_policy.moc"
