/*
 * A table-driven test of how ApiException::from turns an optional HTTP status and a response body
 * into an error. The data function lists the status, the body, the expected message and the
 * expected code. from() builds the error and compares each accessor. A missing status, a blank or
 * non-string message, an HTML body and a JSON array all fall back to the unreachable message, and
 * a string code is kept even when the message falls back.
 */
#include "guarded_test_main.h"
#include "core/api_exception.h"

#include <QTest>

#include <optional>

namespace {
// This is the fallback message most rows expect. It is built from the class's own constant, so the
// rows follow any change to its wording.
const QString kUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);
// This marks an absent code. value_or maps an empty optional to it, so one QString column can
// express both present and absent codes.
const QString kAbsent = QStringLiteral("<absent>");
} // namespace

class TestApiException : public QObject
{
    Q_OBJECT

private slots:
    void from_data()
    {
        QTest::addColumn<int>("status"); // -1: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");

        QTest::newRow("no answer") << -1 << QByteArray() << kUnreachable << kAbsent;
        // The leading space and the trailing newline are removed from the message. The accented
        // text must survive the UTF-8 round trip.
        QTest::newRow("message trimmed, code kept")
            << 422 << QByteArray(R"({"message":" Plat épuisé\n","code":"sold_out"})") << QStringLiteral("Plat épuisé")
            << QStringLiteral("sold_out");
        QTest::newRow("blank message, code kept") << 409 << QByteArray(R"({"message":" \t","code":"duplicate"})")
                                                  << kUnreachable << QStringLiteral("duplicate");
        QTest::newRow("no message") << 401 << QByteArray(R"({"code":"session_closed"})") << kUnreachable
                                    << QStringLiteral("session_closed");
        // A non-string message falls back. With no code field the code is absent.
        QTest::newRow("message not a text") << 400 << QByteArray(R"({"message":42})") << kUnreachable << kAbsent;
        QTest::newRow("code not a text") << 400 << QByteArray(R"({"message":"Refusé","code":7})")
                                         << QStringLiteral("Refusé") << kAbsent;
        QTest::newRow("HTML page") << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << kUnreachable
                                   << kAbsent;
        QTest::newRow("JSON list") << 400 << QByteArray(R"([{"message":"hidden"}])") << kUnreachable << kAbsent;
    }
    void from()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        // This turns the -1 marker into nullopt, so -1 gives no status and 422 gives 422, while
        // the table keeps a plain int column.
        const std::optional<int> statusCode = status < 0 ? std::nullopt : std::optional<int>(status);

        const ApiException error = ApiException::from(statusCode, body);
        QCOMPARE(error.statusCode(), statusCode);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.code().value_or(kAbsent), code);
        // what() must yield the same text as message() once decoded from UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestApiException)
#include "test_api_exception.moc"
