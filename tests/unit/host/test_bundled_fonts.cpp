// The fonts shipped next to the program are registered with Qt, and again after the system's
// fonts changed.

#include "bundled_fonts.h"

#include "guarded_test_main.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString shippedFonts()
{
    return qEnvironmentVariable("TAVELO_SOURCE_DIR") + QStringLiteral("/packaging/fonts");
}

} // namespace

class TestBundledFonts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QFontDatabase::removeAllApplicationFonts(); }

    void registersTheLabelFaces()
    {
        BundledFonts fonts(shippedFonts());
        const QStringList families = fonts.load();
        // The label renderer asks for these two families, Arabic first.
        QVERIFY2(families.contains(QStringLiteral("Noto Sans Arabic")), qPrintable(families.join(u", ")));
        QVERIFY2(families.contains(QStringLiteral("Noto Sans")), qPrintable(families.join(u", ")));
    }

    void aMissingFolderRegistersNothing()
    {
        QTemporaryDir empty;
        QVERIFY(BundledFonts(empty.path() + QStringLiteral("/fonts")).load().isEmpty());
    }

    void otherFilesAreLeftAlone()
    {
        QTemporaryDir folder;
        QFile notAFont(folder.filePath(QStringLiteral("OFL.txt")));
        QVERIFY(notAFont.open(QIODevice::WriteOnly));
        notAFont.write("licence");
        notAFont.close();
        QFile broken(folder.filePath(QStringLiteral("broken.ttf")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font");
        broken.close();
        QVERIFY(BundledFonts(folder.path()).load().isEmpty());
    }

    void reloadRegistersThemAgain()
    {
        BundledFonts fonts(shippedFonts());
        const QStringList first = fonts.load();
        QVERIFY(!first.isEmpty());
        // Rebuilding Qt's font database drops the first registration; the faces come back.
        QCOMPARE(fonts.reload(), first);
    }
};

TAVELO_TEST_MAIN(TestBundledFonts)
#include "test_bundled_fonts.moc"
