// The Windows installer script (packaging/windows/tavelo.iss) read and checked against the build:
// Inno Setup's compiler cannot run here, so this test stands in for it on the points that matter.
// ctest runs it after `cmake --install` staged the install folder (TAVELO_STAGE_DIR); the build
// folder (TAVELO_BUILD_DIR) holds the names and version CMake made for the installer.

#include "core/app_config.h"
#include "core/offline_store.h"

#include "guarded_test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

// One line of a section such as [Files]: `Name: "value"; Flags: a b`.
using Entry = QHash<QString, QString>;

// Holds the script after defines are substituted. It is split into preprocessor lines, [Setup]
// key/value pairs and the entries of every other section except [Code]. readScript fills it once
// in initTestCase, and later tests only read it.
struct InstallerScript
{
    QString text;                          // with every {#Define} replaced
    QStringList preprocessorLines;         // the #-lines, as written
    QHash<QString, QString> setup;         // [Setup] directives, keys in lower case
    QHash<QString, QList<Entry>> sections; // other sections by lower-case name
    // Names used as {#Name} in the raw script but absent from the defines given to readScript.
    // They are kept in order of appearance, repeats included.
    QStringList unknownDefines;
};

// Returns an empty string when the file cannot be opened, so callers detect a missing file by
// emptiness; the content is decoded as UTF-8.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// `#define Name "value"` lines of a preprocessor include.
QHash<QString, QString> readDefines(const QString &text)
{
    QHash<QString, QString> defines;
    // With MultilineOption the anchors hold per line. Only a double-quoted value matches, so
    // `#define Name "x"` gives Name → x, while an unquoted value or trailing text after the quote
    // makes the line ignored. A later define of the same name replaces the earlier one.
    static const QRegularExpression line(QStringLiteral("^#define\\s+(\\w+)\\s+\"([^\"]*)\"\\s*$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        defines.insert(found.captured(1), found.captured(2));
    }
    return defines;
}

Entry parseEntry(const QString &line)
{
    Entry entry;
    // A parameter is a word, a colon, and then either a double-quoted value or everything up to
    // the next semicolon. For `Source: "<stage>\app.dll"; DestDir: "{app}"` this yields source →
    // `<stage>\app.dll` and destdir → `{app}`. Keys are lowered so that lookups ignore the
    // script's casing.
    static const QRegularExpression parameter(QStringLiteral("\\s*(\\w+)\\s*:\\s*(\"([^\"]*)\"|[^;]*)\\s*(;|$)"));
    for (auto match = parameter.globalMatch(line); match.hasNext();) {
        const auto found = match.next();
        // Group 3 is null when the unquoted alternative matched. Such a value is trimmed, while a
        // quoted value keeps its inner spacing as written.
        const QString value = found.captured(3).isNull() ? found.captured(2).trimmed() : found.captured(3);
        entry.insert(found.captured(1).toLower(), value);
    }
    return entry;
}

InstallerScript readScript(const QString &raw, const QHash<QString, QString> &defines)
{
    InstallerScript script;
    QString expanded = raw;
    static const QRegularExpression use(QStringLiteral("\\{#(\\w+)\\}"));
    // Unknown names are gathered from the raw text before any substitution, so names that only
    // appear inside a replacement value are never checked.
    for (auto match = use.globalMatch(raw); match.hasNext();) {
        const QString name = match.next().captured(1);
        if (!defines.contains(name))
            script.unknownDefines += name;
    }
    // Substitution is plain text replacement of `{#Name}` for each known define; an unknown use
    // stays in the text as written.
    for (auto it = defines.cbegin(); it != defines.cend(); ++it)
        expanded.replace(QStringLiteral("{#%1}").arg(it.key()), it.value());
    script.text = expanded;

    QString section;
    const QStringList lines = expanded.split(QLatin1Char('\n'));
    // Each line is trimmed first, so indentation does not hide a comment, a preprocessor line or a
    // section header.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            script.preprocessorLines += line;
            continue;
        }
        // Section names are lowered. Lines before any header go into the section with the empty
        // name.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).toLower();
            script.sections[section]; // a section that is present, even empty
            continue;
        }
        if (section == QLatin1String("setup")) {
            // A [Setup] line without '=' gives indexOf -1, and then both the key and the value are
            // the whole line. A repeated directive overwrites the earlier one.
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            script.setup.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
        } else if (section != QLatin1String("code")) {
            script.sections[section].append(parseEntry(line));
        }
    }
    return script;
}

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Windows paths compare without regard to case or slash direction.
QString windowsPath(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\')).toLower();
}

// "0.3.86+93" gives "0.3.86.93".
QString numericVersion(const QString &versionText)
{
    return QString(versionText).replace(QLatin1Char('+'), QLatin1Char('.'));
}

// A value of the generated resource script, such as VALUE "CompanyName", "mirendal".
QString resourceValue(const QString &rc, const QString &name)
{
    const QRegularExpression value(QStringLiteral("VALUE\\s+\"%1\",\\s*\"([^\"]*)\"").arg(name));
    return value.match(rc).captured(1);
}

} // namespace

class TestWindowsInstaller : public QObject
{
    Q_OBJECT

private:
    // The script's path is kept so that filesNextToTheScriptExist can resolve files relative to
    // its folder.
    QString m_scriptPath;
    QString m_stageDir;
    QString m_buildDir;
    // The script as read, before substitution, for searches that must see what is literally
    // written.
    QString m_raw;
    // The quoted defines from the version include that the build generated: names such as
    // AppExeName and AppLibraryName, and the version.
    QHash<QString, QString> m_generated;
    InstallerScript m_script;

    // These replace StageDir and QtRuntimeDir during expansion, so [Files] sources can be told
    // apart by prefix and, for the staged ones, mapped to local paths by localPath.
    static constexpr auto kStageMarker = "<stage>";
    static constexpr auto kQtRuntimeMarker = "<qt-runtime>";

    // Sources under the staged folder, as paths on this machine.
    QList<Entry> stagedFiles() const
    {
        // Entries whose source begins with the Qt runtime marker are left out.
        // qtRuntimeIsInstalledNextToTheProgram checks that the two kinds together make up every
        // [Files] entry.
        QList<Entry> staged;
        for (const Entry &entry : m_script.sections.value(QStringLiteral("files"))) {
            if (entry.value(QStringLiteral("source")).startsWith(QLatin1String(kStageMarker)))
                staged += entry;
        }
        return staged;
    }

    QString localPath(const QString &source) const
    {
        // Drops the marker and turns backslashes into slashes. For example, `<stage>\bin\x.dll`
        // becomes m_stageDir + `/bin/x.dll`, where the separator after the marker supplies the
        // slash between the two parts.
        QString relative = source.mid(qsizetype(strlen(kStageMarker)));
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return m_stageDir + relative;
    }

private slots:
    void initTestCase()
    {
        m_scriptPath = env("TAVELO_SOURCE_DIR") + QStringLiteral("/packaging/windows/tavelo.iss");
        m_stageDir = env("TAVELO_STAGE_DIR");
        m_buildDir = env("TAVELO_BUILD_DIR");
        QVERIFY2(!m_stageDir.isEmpty() && !m_buildDir.isEmpty(),
                 "run through ctest, which stages the install folder first");
        m_raw = readText(m_scriptPath);
        QVERIFY2(!m_raw.isEmpty(), qPrintable(m_scriptPath));
        // The generated include is read with readDefines, so only its quoted #define lines count.
        m_generated = readDefines(readText(m_buildDir + QStringLiteral("/windows/tavelo_version.iss")));
        QVERIFY2(!m_generated.isEmpty(), "the build made windows/tavelo_version.iss");

        // The generated names and version are expanded with their real values. The three folder
        // defines, which the script builds from BuildDir, get fixed markers instead of machine
        // paths.
        QHash<QString, QString> defines = m_generated;
        defines.insert(QStringLiteral("BuildDir"), QStringLiteral("<build>"));
        defines.insert(QStringLiteral("StageDir"), QLatin1String(kStageMarker));
        defines.insert(QStringLiteral("QtRuntimeDir"), QLatin1String(kQtRuntimeMarker));
        m_script = readScript(m_raw, defines);
    }

    void preprocessorUsesTheBuildFolder()
    {
        // The failure message lists every name the script uses that has no define.
        QVERIFY2(m_script.unknownDefines.isEmpty(), qPrintable(m_script.unknownDefines.join(u", ")));
        // The names and version come from the file CMake made, found in the build folder.
        QVERIFY(m_script.preprocessorLines.contains(
            QStringLiteral("#include AddBackslash(BuildDir) + \"windows\\tavelo_version.iss\"")));
        QVERIFY(
            m_script.preprocessorLines.contains(QStringLiteral("#define StageDir AddBackslash(BuildDir) + \"stage\"")));
        QVERIFY(m_script.preprocessorLines.contains(
            QStringLiteral("#define QtRuntimeDir AddBackslash(BuildDir) + \"qt-runtime\"")));
        // Without the build folder the compiler stops with a message instead of packing nothing.
        QVERIFY(m_raw.contains(QLatin1String("#ifndef BuildDir")) && m_raw.contains(QLatin1String("#error")));
    }

    void versionAndNamesMatchTheBuild_data()
    {
        // QtTest runs initTestCase before any data function, so m_buildDir is already set when the
        // resource script is read here.
        const QString rc = readText(m_buildDir + QStringLiteral("/windows/tavelo.rc"));
        const QString versionText = AppConfig::versionText();
        QTest::addColumn<QString>("directive");
        QTest::addColumn<QString>("expected");
        QTest::newRow("AppVersion is the program's version text") << "AppVersion" << versionText;
        QTest::newRow("VersionInfoTextVersion") << "VersionInfoTextVersion" << versionText;
        QTest::newRow("VersionInfoProductTextVersion") << "VersionInfoProductTextVersion" << versionText;
        QTest::newRow("VersionInfoVersion is version.build") << "VersionInfoVersion" << numericVersion(versionText);
        QTest::newRow("VersionInfoProductVersion") << "VersionInfoProductVersion" << numericVersion(versionText);
        QTest::newRow("AppName is the executable's ProductName") << "AppName" << resourceValue(rc, "ProductName");
        QTest::newRow("VersionInfoProductName") << "VersionInfoProductName" << resourceValue(rc, "ProductName");
        QTest::newRow("AppPublisher is the executable's CompanyName")
            << "AppPublisher" << resourceValue(rc, "CompanyName");
        QTest::newRow("VersionInfoCompany") << "VersionInfoCompany" << resourceValue(rc, "CompanyName");
    }

    void versionAndNamesMatchTheBuild()
    {
        QFETCH(QString, directive);
        QFETCH(QString, expected);
        // value() on an absent key also gives an empty string, so an empty expectation would let a
        // missing directive and a missing resource value match each other.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(m_script.setup.value(directive.toLower()), expected);
    }

    void noVersionWrittenIntoTheScript()
    {
        // A version typed into the script would drift from the build's.
        QVERIFY(!m_raw.contains(AppConfig::versionText()));
        // Both the text form and the four-part numeric form are searched in the unexpanded script.
        QVERIFY(!m_raw.contains(numericVersion(AppConfig::versionText())));
    }

    void everyListedFileIsStaged()
    {
        const QList<Entry> staged = stagedFiles();
        QVERIFY2(staged.size() >= 2, "the program and its library come from the staged folder");
        for (const Entry &entry : staged) {
            const QString path = localPath(entry.value(QStringLiteral("source")));
            const QFileInfo info(path);
            // A wildcard source is checked by listing its folder with the file name as a filter;
            // at least one regular file must match.
            if (info.fileName().contains(QLatin1Char('*'))) {
                QVERIFY2(!QDir(info.path()).entryList({info.fileName()}, QDir::Files).isEmpty(), qPrintable(path));
            } else {
                QVERIFY2(info.isFile(), qPrintable(path + QStringLiteral(" is listed but not staged")));
            }
        }
    }

    void everyStagedFileIsListed()
    {
        QList<QFileInfo> listed;
        for (const Entry &entry : stagedFiles())
            listed += QFileInfo(localPath(entry.value(QStringLiteral("source"))));
        // A staged file counts as listed when some source has the same absolute folder and that
        // source's file name, read as a wildcard pattern, matches; a name without wildcards
        // matches only itself.
        const auto isListed = [&](const QFileInfo &file) {
            return std::any_of(listed.cbegin(), listed.cend(), [&](const QFileInfo &pattern) {
                return pattern.absolutePath() == file.absolutePath()
                    && QDir::match(pattern.fileName(), file.fileName());
            });
        };
        // Walks every file below the stage folder, subfolders included, so a file that `cmake
        // --install` placed but [Files] omits fails here.
        QDirIterator it(m_stageDir, QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            ++files;
            QVERIFY2(isListed(file), qPrintable(file.filePath() + QStringLiteral(" is staged but not installed")));
        }
        // Without this, an empty stage folder would pass because the loop checks nothing.
        QVERIFY(files > 0);
    }

    void programAndLibraryAreThisBuilds()
    {
        // The staged file names are the targets' own (tavelo.exe and app.dll on Windows).
        QVERIFY(
            QFileInfo(m_stageDir + QLatin1Char('/') + m_generated.value(QStringLiteral("AppExeName"))).isExecutable());
        QVERIFY(QFileInfo::exists(m_stageDir + QLatin1Char('/') + m_generated.value(QStringLiteral("AppLibraryName"))));
        const QString program = QStringLiteral("{app}\\") + m_generated.value(QStringLiteral("AppExeName"));
        QCOMPARE(m_script.setup.value(QStringLiteral("uninstalldisplayicon")), program);
        // Every [Icons] and [Run] entry must launch exactly `{app}\` plus the executable name; a
        // section with no entries passes.
        for (const QString &section : {QStringLiteral("icons"), QStringLiteral("run")}) {
            for (const Entry &entry : m_script.sections.value(section))
                QCOMPARE(entry.value(QStringLiteral("filename")), program);
        }
    }

    void qtRuntimeIsInstalledNextToTheProgram()
    {
        // Gathered by windeployqt on Windows, not by `cmake --install`: one entry takes it whole.
        int entries = 0;
        for (const Entry &entry : m_script.sections.value(QStringLiteral("files"))) {
            if (!entry.value(QStringLiteral("source")).startsWith(QLatin1String(kQtRuntimeMarker)))
                continue;
            ++entries;
            // The single Qt runtime entry must take the whole folder recursively. Flags are split
            // on single spaces, so the flag must appear as its own word.
            QCOMPARE(entry.value(QStringLiteral("source")), QStringLiteral("<qt-runtime>\\*"));
            QCOMPARE(entry.value(QStringLiteral("destdir")), QStringLiteral("{app}"));
            QVERIFY(entry.value(QStringLiteral("flags")).split(u' ').contains(QStringLiteral("recursesubdirs")));
        }
        QCOMPARE(entries, 1);
        // Together with the count above, this proves every [Files] entry comes either from the
        // stage folder or from the Qt runtime folder.
        QCOMPARE(stagedFiles().size() + entries, m_script.sections.value(QStringLiteral("files")).size());
    }

    void labelFontsGoWhereTheHostLoadsThem()
    {
        // The host registers every font of the "fonts" folder next to the executable.
        QStringList installed;
        for (const Entry &entry : stagedFiles()) {
            // Only staged entries whose DestDir is exactly `{app}\fonts`, in that case, are
            // counted; the check is on the source file names.
            if (entry.value(QStringLiteral("destdir")) == QLatin1String("{app}\\fonts"))
                installed += QFileInfo(localPath(entry.value(QStringLiteral("source")))).fileName();
        }
        QVERIFY(installed.contains(QStringLiteral("NotoSans-Regular.ttf")));
        QVERIFY(installed.contains(QStringLiteral("NotoSansArabic-Regular.ttf")));
        QVERIFY2(installed.contains(QStringLiteral("OFL.txt")), "the fonts' licence travels with them");
    }

    void installsForTheUserWithoutElevation()
    {
        // The value `lowest` keeps the installer from asking for administrator rights.
        QCOMPARE(m_script.setup.value(QStringLiteral("privilegesrequired")), QStringLiteral("lowest"));
        // No dialog offering an installation for all users.
        QVERIFY(!m_script.setup.contains(QStringLiteral("privilegesrequiredoverridesallowed")));
        const QString folder = m_script.setup.value(QStringLiteral("defaultdirname"));
        QVERIFY2(folder.startsWith(QLatin1String("{userpf}\\")) || folder.startsWith(QLatin1String("{localappdata}\\")),
                 qPrintable(folder));
        // The whole expanded text is lowered and searched, comment lines included, because
        // readScript keeps them in text.
        const QString everything = m_script.text.toLower();
        for (const char *machineWide :
             {"{commonpf", "{pf}", "{pf32}", "{pf64}", "{commonappdata}", "{commondesktop}", "{commonprograms}",
              "{commonstartmenu}", "{sys}", "{win}", "hklm", "hkey_local_machine"}) {
            QVERIFY2(!everything.contains(QLatin1String(machineWide)), machineWide);
        }
    }

    void uninstallKeepsTheUsersData()
    {
        // Qt keeps credentials, settings and downloads in the local application data folder named
        // after the program; the offline orders are in the documents folder.
        const QString programName = QFileInfo(m_generated.value(QStringLiteral("AppExeName"))).completeBaseName();
        const QStringList dataFolders = {
            windowsPath(QStringLiteral("{localappdata}\\") + programName),
            windowsPath(QStringLiteral("{userdocs}\\") + QLatin1String(OfflineStore::kFolder)),
        };
        // {userpf} is rewritten as {localappdata}\programs, so the install folder and the data
        // folders are compared in one form, all in lower case with backslashes.
        const QString installFolder =
            windowsPath(m_script.setup.value(QStringLiteral("defaultdirname")))
                .replace(QLatin1String("{userpf}"), QLatin1String("{localappdata}\\programs"));
        for (const QString &data : dataFolders) {
            // The added backslash makes this match only the install folder itself or a folder
            // below it, not a sibling whose name merely begins with the same text.
            QVERIFY2(data != installFolder && !data.startsWith(installFolder + QLatin1Char('\\')),
                     qPrintable(data + QStringLiteral(" would be inside the install folder")));
        }
        // Deletions stay inside the install folder; no program runs at uninstall; no script code
        // removes files.
        for (const QString &section : {QStringLiteral("uninstalldelete"), QStringLiteral("installdelete")}) {
            // Both deletion sections must name paths under `{app}\`; an entry without a Name
            // parameter gives an empty string and fails.
            for (const Entry &entry : m_script.sections.value(section))
                QVERIFY2(entry.value(QStringLiteral("name")).startsWith(QLatin1String("{app}\\")),
                         qPrintable(entry.value(QStringLiteral("name"))));
        }
        // readScript registers a section even from a bare header, so [UninstallRun] must be absent
        // altogether, not merely empty.
        QVERIFY(!m_script.sections.contains(QStringLiteral("uninstallrun")));
        for (const Entry &entry : m_script.sections.value(QStringLiteral("dirs")))
            QVERIFY(!entry.value(QStringLiteral("flags")).contains(QLatin1String("uninsalwaysuninstall")));
        // Searched in the raw script, so these names are refused anywhere, [Code] and comments
        // included.
        for (const char *removal : {"DelTree", "DeleteFile", "RemoveDir"})
            QVERIFY2(!m_raw.contains(QLatin1String(removal)), removal);
    }

    void honoursTheUpdateSwitches()
    {
        // /CLOSEAPPLICATIONS closes a running terminal only when closing applications is allowed.
        const QString close = m_script.setup.value(QStringLiteral("closeapplications"), QStringLiteral("yes"));
        QVERIFY2(close == QLatin1String("yes") || close == QLatin1String("force"), qPrintable(close));
        // /NORESTART: nothing asks for a restart of Windows.
        QVERIFY(m_script.setup.value(QStringLiteral("alwaysrestart")) != QLatin1String("yes"));
        QCOMPARE(m_script.setup.value(QStringLiteral("restartifneededbyrun")), QStringLiteral("no"));
        // No file may be queued for replacement at the next restart.
        for (const Entry &entry : m_script.sections.value(QStringLiteral("files")))
            QVERIFY(!entry.value(QStringLiteral("flags")).contains(QLatin1String("restartreplace")));
        // /SUPPRESSMSGBOXES only silences suppressible message boxes.
        QVERIFY(!m_raw.contains(QRegularExpression(QStringLiteral("(?<!Suppressible)MsgBox\\s*\\("))));
    }

    void startsTheTerminalAgainAfterInstalling()
    {
        const QList<Entry> run = m_script.sections.value(QStringLiteral("run"));
        // Exactly one [Run] entry, and its flags are split on single spaces.
        QCOMPARE(run.size(), 1);
        const QStringList flags = run.front().value(QStringLiteral("flags")).split(u' ');
        QVERIFY(flags.contains(QStringLiteral("nowait")));
        QVERIFY(flags.contains(QStringLiteral("postinstall")));
        QVERIFY2(!flags.contains(QStringLiteral("skipifsilent")), "a silent update starts the terminal again");
    }

    void filesNextToTheScriptExist()
    {
        const QString icon = m_script.setup.value(QStringLiteral("setupiconfile"));
        QVERIFY(!icon.isEmpty());
        // SetupIconFile is resolved relative to the folder that holds the script.
        QVERIFY(QFileInfo::exists(QFileInfo(m_scriptPath).dir().filePath(icon)));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestWindowsInstaller)
#include "test_windows_installer.moc"
