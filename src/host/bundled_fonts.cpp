/*
 * Registers the font files of one folder with Qt's application font database and gives back the
 * families they add. reload clears the database first and then calls load again.
 */
#include "bundled_fonts.h"

#include <QDir>
#include <QFontDatabase>

BundledFonts::BundledFonts(QString folder) : m_folder(std::move(folder))
{ }

QStringList BundledFonts::load()
{
    QStringList families;
    const QDir folder(m_folder);
    const QStringList files =
        folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        // A file Qt cannot register gives an id below 0 and is skipped.
        if (id >= 0)
            families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

QStringList BundledFonts::reload()
{
    // Removing the application fonts makes Qt enumerate the system's fonts again.
    QFontDatabase::removeAllApplicationFonts();
    return load();
}
