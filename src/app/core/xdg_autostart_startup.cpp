#include "core/xdg_autostart_startup.h"

#include "core/durable_file.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

// An entry file far larger than ours is not ours; it is not read whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The keys of the [Desktop Entry] group, as written (no unescaping).
QHash<QString, QString> desktopEntryKeys(const QByteArray &content)
{
    QHash<QString, QString> keys;
    bool inEntryGroup = false;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntryGroup || line.startsWith(u'#') || equals <= 0)
            continue;
        keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

XdgAutostartStartup::XdgAutostartStartup(QString configFolder, QString executablePath)
    : m_configFolder(std::move(configFolder)), m_executablePath(std::move(executablePath))
{ }

QString XdgAutostartStartup::entryPath() const
{
    return m_configFolder + QStringLiteral("/autostart/tavelo.desktop");
}

QString XdgAutostartStartup::execValue(const QString &executablePath)
{
    if (executablePath.isEmpty() || executablePath.contains(u'\n') || executablePath.contains(u'\r'))
        return {};
    // Inside double quotes, " ` $ and \ take a backslash; a literal % is written %%.
    QString argument = QStringLiteral("\"");
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            argument += u'\\';
        argument += c;
        if (c == u'%')
            argument += u'%';
    }
    argument += u'"';
    // The value as a whole is a string: its backslashes are escaped once more.
    return argument.replace(u'\\', QStringLiteral("\\\\"));
}

QByteArray XdgAutostartStartup::entryText(const QString &executablePath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tavelo\n"
                                        "Comment=Ouvre l\u2019application \u00e0 l\u2019ouverture de session.\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(executablePath));
    return text.toUtf8();
}

QCoro::Task<bool> XdgAutostartStartup::isEnabled()
{
    const QString expected = execValue(m_executablePath);
    QFile file(entryPath());
    if (expected.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes)
        co_return false;
    const QHash<QString, QString> keys = desktopEntryKeys(file.readAll());
    // A session hides an entry marked hidden or switched off, so it does not start the program.
    const bool hidden = keys.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false");
    co_return !hidden && keys.value(QStringLiteral("Exec")) == expected;
}

QCoro::Task<bool> XdgAutostartStartup::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        // An entry that is not there counts as removed.
        co_return !QFile::exists(path) || QFile::remove(path);
    }
    if (execValue(m_executablePath).isEmpty())
        co_return false;
    try {
        if (!QDir().mkpath(m_configFolder + QStringLiteral("/autostart")))
            co_return false;
        writeFileDurably(path, entryText(m_executablePath));
    } catch (const DurableFileException &) {
        co_return false;
    }
    co_return true;
}
