// Release records of the feed, version texts and their order, the installed version, and where
// a release's file is kept.
#include "guarded_test_main.h"
#include "models/json_format_exception.h"
#include "update/app_release.h"
#include "update/installed_version.h"
#include "update/update_service.h"
#include "update/version_text.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

namespace {

// Parses a row's JSON text into an object. Malformed text or a non-object gives a null document,
// whose object() is empty, so a broken literal reads like the "absent" row instead of failing.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Fixed https address for the round-trip test; the write test expects it back unchanged in the
// "url" key.
const QString kUrl = QStringLiteral("https://cdn.test/s.exe");
// 64 lowercase hex characters, the length of a SHA-256 digest in hex. The feed rows accept it as
// written and in capitals.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

} // namespace

class TestAppRelease : public QObject
{
    Q_OBJECT

private slots:
    // Each row traces how fromJson splits the version text. A leading "v" or "V" and surrounding
    // spaces go. A decimal after the first "+" becomes the build. A "build_number" field overrides
    // that build. displayVersion() puts "+build" back only when the build is non-zero.
    void readsVersionAndBuild_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("display");
        QTest::newRow("suffix") << R"({"version": "v1.2.3+45"})"
                                << "1.2.3" << qint64(45) << "1.2.3+45";
        // The field's 50 replaces the suffix's 45, and the display follows the field.
        QTest::newRow("build_number wins") << R"({"version": "v1.2.3+45", "build_number": 50})"
                                           << "1.2.3" << qint64(50) << "1.2.3+50";
        // 7.9 is truncated to 7, not rounded to 8, and shows as "1.2+7".
        QTest::newRow("fractional build truncated") << R"({"version": "1.2", "build_number": 7.9})"
                                                    << "1.2" << qint64(7) << "1.2+7";
        // A suffix that is not a decimal is dropped, and the build stays 0. With build 0 the
        // display has no "+" at all.
        QTest::newRow("suffix not a number") << R"({"version": "1.2.3+beta"})"
                                             << "1.2.3" << qint64(0) << "1.2.3";
        // Only the first "+" splits: "V2.0+8+9" gives version "2.0" and build 8, and "+9" is
        // discarded.
        QTest::newRow("second suffix ignored") << R"({"version": "V2.0+8+9"})"
                                               << "2.0" << qint64(8) << "2.0+8";
        QTest::newRow("trimmed") << R"({"version": "  0.3.86  "})"
                                 << "0.3.86" << qint64(0) << "0.3.86";
        // A JSON number is accepted as version text here, unlike the mistyped fields further down,
        // which throw.
        QTest::newRow("number as version") << R"({"version": 3})"
                                           << "3" << qint64(0) << "3";
        // fromJson leaves a missing version empty without throwing. Refusing it is fromFeed's job,
        // as in the "empty version" row.
        QTest::newRow("absent") << R"({})"
                                << "" << qint64(0) << "";
    }
    void readsVersionAndBuild()
    {
        QFETCH(QString, json);
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(QString, display);
        // The temporary UTF-8 array lives until the end of the full expression, so constData()
        // stays valid while object() parses it.
        const AppRelease release = AppRelease::fromJson(object(json.toUtf8().constData()));
        QCOMPARE(release.version, version);
        QCOMPARE(release.buildNumber, build);
        QCOMPARE(release.displayVersion(), display);
    }

    // An explicit null is treated like an absent key. It does not throw as a wrong type would, and
    // "mandatory": null still yields the default true.
    void absentAndNullFieldsTakeDefaults()
    {
        const AppRelease release =
            AppRelease::fromJson(object(R"({"version": "1.0", "mandatory": null, "notes": null})"));
        QCOMPARE(release.mandatory, true);
        QCOMPARE(release.urgent, false);
        QCOMPARE(release.urgentCountdownSeconds, qint64(60));
        QCOMPARE(release.size, qint64(0));
        QVERIFY(!release.notes);
        QVERIFY(!release.publishedAt);
    }

    // Each row puts one field in the wrong JSON type. The thrown exception must name exactly that
    // key.
    void mistypedFieldFailsTheRead_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("url number") << R"({"version": "1.0", "url": 5})"
                                    << "url";
        QTest::newRow("urgent text") << R"({"version": "1.0", "urgent": "yes"})"
                                     << "urgent";
        QTest::newRow("size text") << R"({"version": "1.0", "size": "12"})"
                                   << "size";
        QTest::newRow("sha256 array") << R"({"version": "1.0", "sha256": []})"
                                      << "sha256";
        QTest::newRow("notes number") << R"({"version": "1.0", "notes": 1})"
                                      << "notes";
    }
    void mistypedFieldFailsTheRead()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        try {
            (void)AppRelease::fromJson(object(json.toUtf8().constData()));
            // Reached only when fromJson returns normally, which counts as a failure for every
            // row.
            QFAIL("read without failure");
        } catch (const JsonFormatException &error) {
            // Checks that the error names the mistyped field, not just any field.
            QCOMPARE(error.key(), key);
        }
    }

    // What no sound feed publishes is refused before it reaches a download.
    void feedRefusesUnsafeReleases_data()
    {
        // A template release with an https address and a %1 slot for the digest under test.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key"); // "" when accepted
        const QString withDigest =
            QStringLiteral("{\"version\": \"0.3.87\", \"url\": \"https://cdn.test/a.exe\", \"sha256\": \"%1\"}");
        QTest::newRow("sound") << withDigest.arg(kDigest) << "";
        QTest::newRow("digest in capitals") << withDigest.arg(kDigest.toUpper()) << "";
        // With neither url nor sha256 present, fromFeed still accepts the release, so only fields
        // that are present are validated.
        QTest::newRow("no digest, no url") << R"({"version": "0.3.87"})"
                                           << "";
        // "latest" holds no digit pieces, so it is refused under the "version" key.
        QTest::newRow("version not a version") << R"({"version": "latest"})"
                                               << "version";
        // Stripping the "v" leaves nothing, which is refused like a missing version.
        QTest::newRow("empty version") << R"({"version": "v"})"
                                       << "version";
        // The empty piece between the two dots refuses the whole text.
        QTest::newRow("empty piece") << R"({"version": "1..2"})"
                                     << "version";
        // Six hex characters instead of 64 are refused.
        QTest::newRow("digest too short") << withDigest.arg(QStringLiteral("abc123")) << "sha256";
        // Right length, but "g" is not a hex digit.
        QTest::newRow("digest not hex") << withDigest.arg(QString(64, QLatin1Char('g'))) << "sha256";
        // A file scheme, an ftp scheme and a relative path are all refused; the accepted rows use
        // https.
        QTest::newRow("file url") << "{\"version\": \"1.0\", \"url\": \"file:///etc/passwd\"}"
                                  << "url";
        QTest::newRow("ftp url") << "{\"version\": \"1.0\", \"url\": \"ftp://cdn.test/a.exe\"}"
                                 << "url";
        QTest::newRow("relative url") << R"({"version": "1.0", "url": "../../a.exe"})"
                                      << "url";
        // "1." repeated 32 times plus "1" is 65 characters, one past the 64-character longest
        // version used in the length test below.
        QTest::newRow("version one character too long")
            << QStringLiteral(R"({"version": "%1"})").arg(QStringLiteral("1.").repeated(32) + u'1') << "version";
        // About a megabyte of valid-looking pieces, refused on length alone.
        QTest::newRow("version of a megabyte")
            << QStringLiteral(R"({"version": "%1"})").arg(QStringLiteral("1.").repeated(1 << 19) + u'1') << "version";
        // "1" followed by 1<<20 plus signs; the suffix splitting must not make this text
        // acceptable.
        QTest::newRow("version of a megabyte of plus signs")
            << QStringLiteral(R"({"version": "1%1"})").arg(QString(1 << 20, u'+')) << "version";
    }
    // refused stays empty when fromFeed accepts. value_or(QString()) then compares equal to the
    // row's "", since QString treats null and empty as equal.
    void feedRefusesUnsafeReleases()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        std::optional<QString> refused;
        try {
            (void)AppRelease::fromFeed(object(json.toUtf8().constData()));
        } catch (const JsonFormatException &error) {
            refused = error.key();
        }
        QCOMPARE(refused.value_or(QString()), key);
    }

    // The twelve keys are application, platform, version, build_number, url, sha256, mandatory,
    // urgent, urgent_countdown_seconds, notes, size and published_at.
    void writesTheTwelveKeysInOrder()
    {
        // The digest "ab" is far short of 64 characters, yet fromJson keeps it; only fromFeed
        // checks the digest's form.
        const AppRelease release = AppRelease::fromJson(QJsonObject{{"version", "v0.3.87+94"},
                                                                    {"url", kUrl},
                                                                    {"sha256", "ab"},
                                                                    {"urgent", true},
                                                                    {"size", 12},
                                                                    {"published_at", "2026-03-05T10:00:00Z"}});
        // "v0.3.87+94" is written back split into "0.3.87" and 94. Unset fields appear with their
        // defaults: empty application and platform, mandatory true, a 60-second countdown and a
        // null notes.
        const QByteArray written = "{\"application\":\"\",\"platform\":\"\",\"version\":\"0.3.87\",\"build_number\":94,"
                                   "\"url\":\""
            + kUrl.toUtf8()
            + "\",\"sha256\":\"ab\",\"mandatory\":true,\"urgent\":true,"
              "\"urgent_countdown_seconds\":60,\"notes\":null,\"size\":12,"
              "\"published_at\":\"2026-03-05T10:00:00Z\"}";
        // Compares the exact bytes, so both key order and spacing are fixed by this text.
        QCOMPARE(release.toJson().toJson(), written);
        // What is written reads back as the same release.
        QCOMPARE(AppRelease::fromJson(QJsonDocument::fromJson(release.toJson().toJson()).object()), release);
    }

    // order is the expected sign of compare(a, b): 1 when a is later, 0 when equal, -1 when
    // earlier.
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Pieces compare as numbers, so 10 beats 9 even though "1.10" sorts before "1.9" as text.
        QTest::newRow("10 after 9") << "1.10.0"
                                    << "1.9.9" << 1;
        // "1.2" is padded with a trailing 0 piece and so equals "1.2.0".
        QTest::newRow("missing pieces are 0") << "1.2"
                                              << "1.2.0" << 0;
        // "0-rc1" loses its non-digits and becomes "01", which is 1. So "2.0-rc1" compares as 2.1.
        QTest::newRow("non-digits removed per piece") << "2.0-rc1"
                                                      << "2.1" << 0;
        // The "+99" build suffix plays no part in version order.
        QTest::newRow("suffix dropped") << "1.2.3+99"
                                        << "1.2.3" << 0;
        QTest::newRow("older") << "0.3.86"
                               << "0.3.87" << -1;
        // The extra piece 1 beats the implied 0, so the longer text is newer.
        QTest::newRow("longer newer") << "1.2.0.1"
                                      << "1.2" << 1;
    }
    // Also checks antisymmetry: swapping the arguments must flip the sign, and equal rows give 0
    // both ways.
    void comparesVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(VersionText::compare(a, b), order);
        QCOMPARE(VersionText::compare(b, a), -order);
    }

    // Read in one pass, and refused whole beyond the longest version text.
    void versionTextsHaveABoundedLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version"); // as split() gives it; empty when refused
        QTest::addColumn<bool>("isVersion");
        QTest::addColumn<QList<qint64>>("parts");
        QTest::addColumn<int>("orderAgainstOne"); // compare(text, "1")

        // 31 "1." pairs plus "10" make 64 characters in 32 pieces: thirty-one 1s and one 10.
        const QString longest = QStringLiteral("1.").repeated(31) + QStringLiteral("10");
        QList<qint64> longestParts(31, 1);
        longestParts.append(10);
        // Against "1", the first pieces tie and the second piece 1 beats the padded 0, giving 1.
        QTest::newRow("the longest version") << longest << longest << true << longestParts << 1;
        // 65 characters are refused whole: no version, no parts, not a version. It still orders as
        // -1 against "1".
        QTest::newRow("one character more") << longest + u'0' << QString() << false << QList<qint64>() << -1;
        // 30 + 5 + 30 = 65 characters. The text is refused before trimming, even though "2.0.0"
        // alone would pass.
        QTest::newRow("a short version padded beyond the longest")
            << QString(30, u' ') + QStringLiteral("2.0.0") + QString(30, u' ') << QString() << false << QList<qint64>()
            << -1;
        // 2^19 "9." pairs plus a final 9.
        QTest::newRow("a megabyte of pieces")
            << QStringLiteral("9.").repeated(1 << 19) + u'9' << QString() << false << QList<qint64>() << -1;
        QTest::newRow("a megabyte of plus signs")
            << QStringLiteral("2") + QString(1 << 20, u'+') << QString() << false << QList<qint64>() << -1;
        // 2^20 nines, far beyond the 64-character bound. The same text is also refused as a
        // decimal.
        QTest::newRow("a megabyte of digits") << QString(1 << 20, u'9') << QString() << false << QList<qint64>() << -1;
    }
    // The refusal must be consistent across split, isVersion, parts, compare, decimal and
    // InstalledVersion::fromTexts for the same text.
    void versionTextsHaveABoundedLength()
    {
        QFETCH(QString, text);
        QFETCH(QString, version);
        QFETCH(bool, isVersion);
        QFETCH(QList<qint64>, parts);
        QFETCH(int, orderAgainstOne);
        const VersionText::Split split = VersionText::split(text);
        QCOMPARE(split.version, version);
        // No row carries a "+" build suffix that survives, so no build is reported.
        QVERIFY(!split.build.has_value());
        QCOMPARE(VersionText::isVersion(text), isVersion);
        QCOMPARE(VersionText::parts(text), parts);
        QCOMPARE(VersionText::compare(text, QStringLiteral("1")), orderAgainstOne);
        // None of these is a plain decimal: the dotted ones contain dots, and the digit run is
        // over the length bound.
        QVERIFY(!VersionText::decimal(text).has_value());
        // The build text "12" is still read when the version text is refused, so the installed
        // version is empty with build 12.
        const InstalledVersion installed = InstalledVersion::fromTexts(text, QStringLiteral("12"));
        QCOMPARE(installed.version, version);
        QCOMPARE(installed.buildNumber, qint64(12));
    }

    void decimalsHaveABoundedLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value"); // -1: none
        // 63 zeros and a 7 make 64 characters. Leading zeros are allowed, and the value is 7.
        QTest::newRow("the longest, leading zeros") << QString(63, u'0') + u'7' << qint64(7);
        // 65 characters are refused even though the value, 7, is small.
        QTest::newRow("one digit more") << QString(64, u'0') + u'7' << qint64(-1);
        // qint64's maximum is accepted exactly.
        QTest::newRow("the largest") << QStringLiteral("9223372036854775807") << std::numeric_limits<qint64>::max();
        // One more overflows qint64 and is refused rather than wrapping.
        QTest::newRow("one above the largest") << QStringLiteral("9223372036854775808") << qint64(-1);
        QTest::newRow("a megabyte of digits") << QString(1 << 20, u'1') << qint64(-1);
        // A single non-digit refuses the whole text.
        QTest::newRow("not only digits") << QStringLiteral("12a") << qint64(-1);
    }
    void decimalsHaveABoundedLength()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(VersionText::decimal(text).value_or(-1), value);
    }

    // The version decides first. Only when versions are equal does the build decide, and then only
    // if both builds are known (non-zero).
    void newerByVersionThenBuild_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("installedVersion");
        QTest::addColumn<qint64>("installedBuild");
        QTest::addColumn<bool>("newer");
        QTest::newRow("higher build") << "1.2.3" << qint64(8) << "1.2.3" << qint64(7) << true;
        // An installed build of 0 counts as unknown, so 8 is not taken as newer than it.
        QTest::newRow("installed build unknown") << "1.2.3" << qint64(8) << "1.2.3" << qint64(0) << false;
        QTest::newRow("release build unknown") << "1.2.3" << qint64(0) << "1.2.3" << qint64(7) << false;
        QTest::newRow("same build") << "1.2.3" << qint64(7) << "1.2.3" << qint64(7) << false;
        // 1.2.4 beats 1.2.3 whatever the builds are, even 1 against 90.
        QTest::newRow("higher version, lower build") << "1.2.4" << qint64(1) << "1.2.3" << qint64(90) << true;
        QTest::newRow("lower version") << "1.2.2" << qint64(99) << "1.2.3" << qint64(1) << false;
    }
    // Only version and build are set; every other release field keeps its default, so only these
    // two can decide isNewer.
    void newerByVersionThenBuild()
    {
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(QString, installedVersion);
        QFETCH(qint64, installedBuild);
        QFETCH(bool, newer);
        AppRelease release;
        release.version = version;
        release.buildNumber = build;
        QCOMPARE(UpdateService::isNewer(release, InstalledVersion{installedVersion, installedBuild}), newer);
    }

    // fromTexts takes the build from a decimal "+" suffix in the version text first. Failing that,
    // it uses the build text if it is a decimal after trimming, and otherwise 0.
    void installedVersionFromTheProgram_data()
    {
        QTest::addColumn<QString>("versionText");
        QTest::addColumn<QString>("buildText");
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::newRow("build suffix") << "0.3.86+93"
                                      << ""
                                      << "0.3.86" << qint64(93);
        // " 12 " is trimmed to 12, and the leading "v" is stripped from the version.
        QTest::newRow("build text") << "v0.3.86"
                                    << " 12 "
                                    << "0.3.86" << qint64(12);
        // The suffix's 93 wins over the build text's 12.
        QTest::newRow("suffix wins") << "0.3.86+93"
                                     << "12"
                                     << "0.3.86" << qint64(93);
        // "+x" is not a decimal, so the build falls back to the build text's 5.
        QTest::newRow("bad suffix, build text") << "0.3.86+x"
                                                << "5"
                                                << "0.3.86" << qint64(5);
        // "abc" is not a decimal and there is no suffix, so the build is 0.
        QTest::newRow("nothing") << "1.0"
                                 << "abc"
                                 << "1.0" << qint64(0);
    }
    void installedVersionFromTheProgram()
    {
        QFETCH(QString, versionText);
        QFETCH(QString, buildText);
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QCOMPARE(InstalledVersion::fromTexts(versionText, buildText), (InstalledVersion{version, build}));
    }

    // The name is a fixed prefix, the version, "_build" only when the build is non-zero, then an
    // extension taken from the url's path.
    void artifactNames_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("exe") << "0.3.87" << qint64(94) << "https://cdn.test/setup.exe"
                             << "tavelo-0.3.87_94.exe";
        // The double extension ".tar.gz" is kept whole.
        QTest::newRow("tar.gz") << "1.2.3" << qint64(45) << "https://cdn.test/t.tar.gz"
                                << "tavelo-1.2.3_45.tar.gz";
        // Only the path counts: "a.exe" in the query is ignored, and build 0 leaves out "_0".
        QTest::newRow("tar.gz with query") << "1.2.3" << qint64(0) << "https://cdn.test/t.tar.gz?sig=a.exe"
                                           << "tavelo-1.2.3.tar.gz";
        QTest::newRow("apk") << "1.0" << qint64(0) << "https://cdn.test/a.apk"
                             << "tavelo-1.0.apk";
        // With no path, or an extension it does not know, the name falls back to ".exe".
        QTest::newRow("no path") << "1.0" << qint64(0) << "https://cdn.test"
                                 << "tavelo-1.0.exe";
        // ".APK" in capitals is not recognised, so the name falls back to ".exe".
        QTest::newRow("case-sensitive") << "1.0" << qint64(0) << "https://cdn.test/a.APK"
                                        << "tavelo-1.0.exe";
        // Separators and ".." in a version never leave the download folder.
        QTest::newRow("separators") << "../../x/y" << qint64(0) << "https://cdn.test/a.exe"
                                    << "tavelo-.._.._x_y.exe";
        // Backslashes are replaced too, so "1\..\2" becomes "1_.._2".
        QTest::newRow("backslash") << "1\\..\\2" << qint64(0) << "https://cdn.test/a.exe"
                                   << "tavelo-1_.._2.exe";
    }
    // artifactFile joins downloadDir and the derived name with one "/".
    void artifactNames()
    {
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(QString, url);
        QFETCH(QString, name);
        UpdateService::Setup setup;
        setup.downloadDir = QStringLiteral("/downloads");
        // The service is built from the Setup alone; naming needs only the release fields set
        // below.
        const UpdateService service(setup);
        AppRelease release;
        release.version = version;
        release.buildNumber = build;
        release.url = url;
        QCOMPARE(service.artifactFile(release), QStringLiteral("/downloads/") + name);
    }

    // The base's trailing "/" is not doubled, and only the last path segment follows the argument.
    void feedAddresses()
    {
        UpdateService::Setup setup;
        setup.baseUrl = QStringLiteral("https://api.tavelo.test/");
        const UpdateService service(setup);
        QCOMPARE(service.feedUrl(QStringLiteral("update")),
                 QStringLiteral("https://api.tavelo.test/api/v1/apps/waiter/windows/update"));
        QCOMPARE(service.feedUrl(QStringLiteral("releases")),
                 QStringLiteral("https://api.tavelo.test/api/v1/apps/waiter/windows/releases"));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestAppRelease)
#include "test_app_release.moc"
