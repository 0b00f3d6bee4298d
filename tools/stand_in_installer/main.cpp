// A stand-in for a release installer, for tests and demos (never shipped): it records how it
// was started and exits at once, so that a whole update can be gone through without a real
// installer. Publish this program as a release file; when the terminal starts it, it writes
// a JSON record {"program", "arguments", "working_directory", "pid"} to the file named by
// TAVELO_STAND_IN_RECORD (appending one line per start), then one line to stderr (which the
// terminal points at the null device).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QJsonObject record{
        {QStringLiteral("program"), QCoreApplication::applicationFilePath()},
        {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
        {QStringLiteral("working_directory"), QDir::currentPath()},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
    };
    const QString target = qEnvironmentVariable("TAVELO_STAND_IN_RECORD");
    bool recorded = true;
    if (!target.isEmpty()) {
        QFile file(target);
        recorded = file.open(QIODevice::WriteOnly | QIODevice::Append)
            && file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n') > 0 && file.flush();
    }
    QTextStream(stderr) << "stand-in installer started with: " << arguments.join(QLatin1Char(' ')) << Qt::endl;
    return recorded ? 0 : 1;
}
