// Compares two folders of page pictures (render_pages' output) pixel for pixel.
//
// Usage: compare_pages BEFORE_DIR AFTER_DIR [--ignore NAME:X,Y,W,H ...]
// Prints each picture that differs (size, or the count and bounding box of the differing pixels)
// and each picture found in one folder only; exits 1 when anything differs. --ignore leaves a
// rectangle of the named picture (file name without ".png") out, for a busy indicator.
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace {

struct Difference
{
    qsizetype pixels = 0;
    QRect box;
    int largestStep = 0; // the largest difference of one colour channel
};

// Compares the two pictures pixel by pixel, reading each row as QRgb values with the width of
// `before`. It relies on main having converted both pictures to Format_ARGB32 and checked that
// their sizes match. The ignored rectangles are only consulted for pixels that differ.
Difference differingPixels(const QImage &before, const QImage &after, const QList<QRect> &ignored)
{
    Difference found;
    // The bounds start inverted, so the first differing pixel sets all four. One differing pixel
    // at (5,7) gives left = right = 5 and top = bottom = 7.
    int left = before.width(), top = before.height(), right = -1, bottom = -1;
    for (int y = 0; y < before.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (a[x] == b[x])
                continue;
            const QPoint point(x, y);
            if (std::any_of(ignored.begin(), ignored.end(), [&](const QRect &r) { return r.contains(point); }))
                continue;
            ++found.pixels;
            // This is the largest absolute difference of any single channel, from 0 to 255. For
            // example, a = (255,10,10,255) against b = (250,40,10,255) gives max(5, 30, 0, 0) =
            // 30.
            found.largestStep =
                std::max({found.largestStep, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                          std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    // The box is set only when some pixel differs, otherwise it stays a default QRect.
    // QRect(QPoint, QPoint) includes both corners, so pixels 5 to 9 in x give a width of 5.
    if (found.pixels)
        found.box = QRect(QPoint(left, top), QPoint(right, bottom));
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QHash<QString, QList<QRect>> ignored;
    // --ignore pairs may stand anywhere among the arguments. A trailing --ignore with no value is
    // not consumed, so the count check below reports the usage error.
    for (qsizetype i = 0; i + 1 < args.size();) {
        if (args[i] != u"--ignore") {
            ++i;
            continue;
        }
        const QString spec = args[i + 1];
        // lastIndexOf lets the name itself contain colons. colon <= 0 rejects both a missing colon
        // (-1) and an empty name (0). "page-3:10,20,30,40" gives the name "page-3" and
        // QRect(10,20,30,40). Text that is not a number becomes 0 through toInt and is not
        // rejected.
        const qsizetype colon = spec.lastIndexOf(u':');
        const QStringList numbers = spec.mid(colon + 1).split(u',');
        if (colon <= 0 || numbers.size() != 4) {
            QTextStream(stderr) << "compare_pages: --ignore NAME:X,Y,W,H, not " << spec << "\n";
            return 2;
        }
        ignored[spec.left(colon)].append(
            QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt()));
        // Both words are removed and i stays put, because the next argument has moved to index i.
        args.remove(i, 2);
    }
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: compare_pages BEFORE_DIR AFTER_DIR [--ignore NAME:X,Y,W,H ...]\n";
        return 2;
    }
    const QDir before(args[0]), after(args[1]);
    // The names of the two folders are merged, and the merged list is sorted again because
    // appended names break the QDir::Name order.
    QStringList names = before.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString &name : after.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        if (!names.contains(name))
            names.append(name);
    names.sort();

    int differing = 0;
    for (const QString &name : names) {
        // Strips ".png" so the name matches the keys given with --ignore.
        const QString page = name.chopped(4);
        if (!before.exists(name) || !after.exists(name)) {
            out << page << ": only in " << (before.exists(name) ? args[0] : args[1]) << "\n";
            ++differing;
            continue;
        }
        // Converting to ARGB32 makes each pixel one comparable QRgb, whatever format each file was
        // saved in.
        const QImage a = QImage(before.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(after.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        if (a.size() != b.size()) {
            out << page << ": size " << a.width() << "x" << a.height() << " against " << b.width() << "x" << b.height()
                << "\n";
            ++differing;
            continue;
        }
        // value() gives an empty list for a picture with no --ignore rectangle.
        const Difference d = differingPixels(a, b, ignored.value(page));
        if (d.pixels) {
            out << page << ": " << d.pixels << " pixels differ, within " << d.box.x() << "," << d.box.y() << " "
                << d.box.width() << "x" << d.box.height() << ", by up to " << d.largestStep << " of 255\n";
            ++differing;
        }
    }
    out << names.size() << " pictures, " << differing << " differ\n";
    // Exit code 1 means a difference, and 2 is kept for argument errors above.
    return differing ? 1 : 0;
}
