/*
 * Draws named line icons for QML. A table maps each name to SVG path data on a 24-unit grid,
 * parsePath turns that data into a QPainterPath, render strokes it (and optionally fills it) into
 * a square image, and Provider turns an image id into a call to render. The parser reads the M, L,
 * H, V, C, A and Z commands in absolute and relative form. It stops at the first thing it cannot
 * read and returns what it built so far. Points and arc geometry beyond a fixed reach end the
 * parse or become straight lines.
 */
#include "ui/line_icons.h"

#include <QHash>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <optional>

namespace LineIcons {

namespace {

// The icons by name, as SVG path data on the 24-unit grid.
const QHash<QStringView, const char16_t *> &table()
{
    // A function-local static: it is built once on first use, and the language makes that first
    // build thread-safe. The keys view static literals, so lookups by QStringView copy nothing.
    static const QHash<QStringView, const char16_t *> paths{
        {u"refresh", u"M19 12 A7 7 0 1 1 16.95 7.05 M17.5 3 L17.2 7.3 L12.9 7"},
        {u"mail", u"M3 6 H21 V18 H3 Z M3 6 L12 13 L21 6"},
        {u"dialpad",
         u"M6 4.5 h0.01 M12 4.5 h0.01 M18 4.5 h0.01 M6 10 h0.01 M12 10 h0.01 M18 10 h0.01"
         u" M6 15.5 h0.01 M12 15.5 h0.01 M18 15.5 h0.01 M12 21 h0.01"},
        {u"login", u"M14 4 H19 V20 H14 M4 12 H14 M10 8 L14 12 L10 16"},
        {u"device", u"M7 3 H17 V21 H7 Z M11 18 H13"},
        {u"language",
         u"M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M3.5 9 H20.5 M3.5 15 H20.5"
         u" M12 3 C8.5 6.5 8.5 17.5 12 21 M12 3 C15.5 6.5 15.5 17.5 12 21"},
        {u"link",
         u"M10 14 L14 10 M8.5 11.5 L6.5 13.5 A3.5 3.5 0 0 0 11.5 18.5 L13.5 16.5"
         u" M15.5 12.5 L17.5 10.5 A3.5 3.5 0 0 0 12.5 5.5 L10.5 7.5"},
        {u"person",
         u"M12 12 A4 4 0 1 0 12 4 A4 4 0 1 0 12 12 Z M4 21 C4 16.5 7.5 14.5 12 14.5"
         u" C16.5 14.5 20 16.5 20 21"},
        {u"check", u"M5 12.5 L10 17.5 L19 7"},
        {u"table", u"M3 8 H21 V11 H3 Z M6 11 V20 M18 11 V20"},
        {u"receipt", u"M6 3 H18 V21 L15 19 L12 21 L9 19 L6 21 Z M9 8 H15 M9 12 H15 M9 16 H13"},
        {u"people",
         u"M9 11 A3.5 3.5 0 1 0 9 4 A3.5 3.5 0 1 0 9 11 Z M2.5 20 C2.5 16 5.5 14 9 14 C12.5 14 15.5 16 15.5 20"
         u" M16 4.3 A3.5 3.5 0 0 1 16 10.7 M18 14.3 C20 15 21.5 17 21.5 20"},
        {u"cloudOff", u"M7 18 H17 A4 4 0 0 0 17.5 10 A6 6 0 0 0 6.5 9.2 A4.5 4.5 0 0 0 7 18 Z M3 3 L21 21"},
        {u"lock", u"M5 11 H19 V21 H5 Z M8 11 V7.5 A4 4 0 0 1 16 7.5 V11 M12 15 V17"},
        {u"search", u"M10.5 17 A6.5 6.5 0 1 0 10.5 4 A6.5 6.5 0 1 0 10.5 17 Z M15.5 15.5 L21 21"},
        {u"close", u"M6 6 L18 18 M18 6 L6 18"},
        {u"restaurant", u"M7 3 V21 M4.5 3 V8 A2.5 2.5 0 0 0 9.5 8 V3 M16.5 21 V3 C19.5 5 19.5 11 16.5 13"},
        {u"takeout", u"M7 8 L8.5 21 H15.5 L17 8 M6 8 H18 V5.5 H6 Z M12 5.5 V2.5 H14.5 M7.8 13 H16.2"},
        {u"bag", u"M5 8 H19 L18 21 H6 Z M9 11 V6 A3 3 0 0 1 15 6 V11"},
        {u"chevron", u"M9 5 L16 12 L9 19"},
        {u"back", u"M19 12 H5 M11 6 L5 12 L11 18"},
        {u"book", u"M5 4 H19 V18 H7 A2 2 0 0 0 7 22 H19 V18 M5 4 V20"},
        {u"add", u"M12 5 V19 M5 12 H19"},
        {u"addCircle", u"M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M12 8 V16 M8 12 H16"},
        {u"removeCircle", u"M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M8 12 H16"},
        {u"delete", u"M4 7 H20 M9 7 V4 H15 V7 M6 7 L7 21 H17 L18 7 M10 11 V17 M14 11 V17"},
        {u"note", u"M5 3 H15 L19 7 V21 H5 Z M15 3 V7 H19 M8 12 H16 M8 16 H13"},
        {u"kitchen", u"M7 14 A4 4 0 0 1 7.5 6.2 A4.5 4.5 0 0 1 16.5 6.2 A4 4 0 0 1 17 14 Z M7 14 V20 H17 V14"},
        {u"payments", u"M2 6 H22 V18 H2 Z M12 15 A3 3 0 1 0 12 9 A3 3 0 1 0 12 15 Z M5.5 9 H6.5 M17.5 15 H18.5"},
        {u"print", u"M7 9 V3 H17 V9 M7 17 H4 V9 H20 V17 H17 M7 14 H17 V21 H7 Z"},
        {u"cup",
         u"M4 8 H16 V13 A5 5 0 0 1 11 18 H9 A5 5 0 0 1 4 13 Z M16 9.5 H17.5 A2.5 2.5 0 0 1 17.5 14.5 H16"
         u" M7 3 V5 M11 3 V5 M3 21 H17"},
        {u"logout", u"M10 4 H5 V20 H10 M10 12 H20 M16 8 L20 12 L16 16"},
        {u"update",
         u"M20 12 A8 8 0 0 1 6.3 17.7 M4 12 A8 8 0 0 1 17.7 6.3 M17.7 2.5 V6.3 H13.9"
         u" M6.3 21.5 V17.7 H10.1"},
        {u"download", u"M12 4 V15 M7.5 10.5 L12 15 L16.5 10.5 M5 19.5 H19"},
        {u"downloadDone", u"M5 19.5 H19 M7 11.5 L10.5 15 L17 8.5"},
        {u"install", u"M12 3 V13 M8 9 L12 13 L16 9 M4 14 V20 H20 V14"},
        {u"error", u"M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7.5 V13 M12 16.5 h0.01"},
        {u"schedule", u"M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7 V12 L15.5 14"},
        {u"checkCircle", u"M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M8 12.5 L11 15.5 L16.5 9.5"},
        {u"label", u"M3 5 H14 L21 12 L14 19 H3 Z M7.5 12 h0.01"},
        {u"pause", u"M9 5 V19 M15 5 V19"},
        {u"play", u"M8 5 V19 L19 12 Z"},
        {u"retry", u"M4 12 A8 8 0 1 0 6.3 6.3 M4 3 V7.5 H8.5"},
        {u"preview",
         u"M2 12 C5 6.5 8.5 5 12 5 C15.5 5 19 6.5 22 12 C19 17.5 15.5 19 12 19 C8.5 19 5 17.5 2 12 Z"
         u" M12 15 A3 3 0 1 0 12 9 A3 3 0 1 0 12 15 Z"},
        {u"launch", u"M14 4 H20 V10 M20 4 L11 13 M18 14 V20 H4 V6 H10"},
        {u"ticket", u"M3 7 H21 V10 A2 2 0 0 0 21 14 V17 H3 V14 A2 2 0 0 0 3 10 Z M9 7 V17"},
        {u"bluetooth", u"M7 7 L17 16.5 L12 21 V3 L17 7.5 L7 17"},
        {u"usb",
         u"M12 3 V17 M9 6 L12 3 L15 6 M12 13 L7 10 V7 M12 15 L17 12 V9 M10.5 19.5 A1.5 1.5 0 1 0 13.5 19.5"
         u" A1.5 1.5 0 1 0 10.5 19.5 Z"},
        {u"network", u"M3 9 A13 13 0 0 1 21 9 M6 12.5 A8.5 8.5 0 0 1 18 12.5 M9 16 A4 4 0 0 1 15 16 M12 19.5 h0.01"},
        {u"computer", u"M3 4 H21 V16 H3 Z M8 20 H16 M12 16 V20"},
        {u"store",
         u"M4 9 L5.5 4 H18.5 L20 9 Z M4 9 A2.7 2.7 0 0 0 9.3 9 A2.7 2.7 0 0 0 14.7 9 A2.7 2.7 0 0 0 20 9 M5.5 12 V20 "
         u"H18.5 V12 M10 20 V15 H14 V20"},
        {u"personSearch",
         u"M9 11 A3.5 3.5 0 1 0 9 4 A3.5 3.5 0 1 0 9 11 Z M2.5 20 C2.5 16 5.5 14 9 14 C10 14 11 14.2 11.8 14.5 M17 19 "
         u"A2.5 2.5 0 1 0 17 14 A2.5 2.5 0 1 0 17 19 Z M18.8 18.8 L21 21"},
        {u"clockLock",
         u"M12 20 A8 8 0 1 1 20 11 M12 7 V12 L14.5 13.5 M15 16 H21 V21 H15 Z M16.5 16 V14.5 A1.5 1.5 0 0 1 19.5 14.5 "
         u"V16"},
        {u"picture", u"M3 5 H21 V19 H3 Z M3 16 L8.5 11 L13 15 L16 12.5 L21 17 M15.5 9 h0.01"},
    };
    return paths;
}

// Reads numbers and commands from SVG path data.
class PathReader
{
public:
    // Holds a view, not a copy, so the data must outlive the reader.
    explicit PathReader(QStringView data) : m_data(data) { }

    void skipSeparators()
    {
        // Whitespace and commas both separate, so "3,4" and "3 4" read alike.
        while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == u','))
            ++m_at;
    }
    [[nodiscard]] bool atEnd()
    {
        // Trailing separators count as the end, so a path ending in a space stops cleanly.
        skipSeparators();
        return m_at >= m_data.size();
    }
    // The next command letter, if one comes next.
    [[nodiscard]] std::optional<QChar> command()
    {
        skipSeparators();
        // e and E are never taken as commands because they belong to exponents. A stray one is
        // left unread, which ends the parse.
        if (m_at < m_data.size() && m_data[m_at].isLetter() && m_data[m_at] != u'e' && m_data[m_at] != u'E')
            return m_data[m_at++];
        return std::nullopt;
    }
    [[nodiscard]] bool numberNext()
    {
        skipSeparators();
        if (m_at >= m_data.size())
            return false;
        const QChar c = m_data[m_at];
        // A sign or a dot may start a number, so ".5" and "-3" are both recognised.
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    [[nodiscard]] std::optional<double> number()
    {
        skipSeparators();
        // Scans the longest run shaped like a number: a sign, digits, an optional fraction and an
        // optional exponent. For example, "-12.5e2L" stops before L and gives -1250.
        qsizetype end = m_at;
        const auto digits = [&] {
            while (end < m_data.size() && m_data[end].isDigit())
                ++end;
        };
        if (end < m_data.size() && (m_data[end] == u'-' || m_data[end] == u'+'))
            ++end;
        digits();
        if (end < m_data.size() && m_data[end] == u'.') {
            ++end;
            digits();
        }
        if (end < m_data.size() && (m_data[end] == u'e' || m_data[end] == u'E')) {
            ++end;
            if (end < m_data.size() && (m_data[end] == u'-' || m_data[end] == u'+'))
                ++end;
            digits();
        }
        bool ok = false;
        const double value = m_data.sliced(m_at, end - m_at).toDouble(&ok);
        // Infinities from huge exponents are refused along with unreadable text.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        m_at = end;
        return value;
    }
    // An arc's flag: one digit, 0 or 1, which may touch the next number.
    [[nodiscard]] std::optional<bool> flag()
    {
        skipSeparators();
        // Reads exactly one character, so flags may run together. In "a1 1 0 0110 10" the flags
        // are 0 and 1, and the end point is (10, 10).
        if (m_at < m_data.size() && (m_data[m_at] == u'0' || m_data[m_at] == u'1'))
            return m_data[m_at++] == u'1';
        return std::nullopt;
    }

private:
    QStringView m_data;
    qsizetype m_at = 0;
};

// Coordinates, radii and arc centres beyond this, far off any icon's 24-unit grid, are not
// drawn: the reader stops at such a point, and such an arc becomes a straight line.
constexpr double kLineIconsReach = 1e6;

bool lineIconsInReach(double value)
{
    // NaN fails std::isfinite, so it also counts as out of reach.
    return std::isfinite(value) && std::abs(value) <= kLineIconsReach;
}

bool lineIconsInReach(QPointF point)
{
    return lineIconsInReach(point.x()) && lineIconsInReach(point.y());
}

// An elliptical arc from the current point to `to`, as SVG defines it from its end points.
// Radii that underflow or overflow, or a centre out of reach, give a straight line to `to`.
void arcTo(QPainterPath &path, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, QPointF to)
{
    const QPointF from = path.currentPosition();
    rx = std::abs(rx);
    ry = std::abs(ry);
    // An arc that ends where it starts draws nothing, as SVG specifies.
    if (from == to)
        return;
    // A zero radius turns the arc into a straight line, also as SVG specifies.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    // fmod keeps the sign, so -400 degrees becomes -40.
    rotationDegrees = std::fmod(rotationDegrees, 360.0);
    const double phi = rotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // The end points in the ellipse's own axes, halfway between them at the origin.
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    // Rotating by -phi turns the ellipse's axes into the coordinate axes.
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // How far the end points lie on the ellipse's scale: 1 when the radii just join them.
    // Measured without squaring the radii, which underflows for tiny ones.
    const double reach = std::hypot(x1 / rx, y1 / ry);
    // Radii too small to join the points grow just enough; the centre is then halfway.
    double factor = 0;
    if (reach > 1) {
        rx *= reach;
        ry *= reach;
    } else {
        // Example: for a circle of radius 5 through points 6 apart, x1=3, y1=0 and reach=0.6, so
        // factor=sqrt(0.64/0.36)=4/3 and the centre sits 4 units from the midpoint. The max guards
        // against rounding just below zero.
        factor = std::sqrt(std::max(0.0, (1 - reach * reach) / (reach * reach)));
    }
    // Two centres fit the radii; equal flags pick the one on the opposite side.
    if (largeArc == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const QPointF center(cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2,
                         sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2);
    // A centre or radius that grew past the reach falls back to a straight line.
    if (!lineIconsInReach(rx) || !lineIconsInReach(ry) || !lineIconsInReach(center)) {
        path.lineTo(to);
        return;
    }
    // The signed angle from vector u to vector v, in the range -pi to pi.
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double start = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double span = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The span is turned to the sweep's direction by a full turn: sweep 1 gives a positive span,
    // sweep 0 a negative one.
    if (!sweep && span > 0)
        span -= 2 * std::numbers::pi;
    else if (sweep && span < 0)
        span += 2 * std::numbers::pi;
    // Non-finite angles also fall back to a straight line.
    if (!std::isfinite(start) || !std::isfinite(span)) {
        path.lineTo(to);
        return;
    }
    // Drawn on the unit circle, then placed: QPainterPath angles run counter-clockwise with y
    // up, so they are negated for SVG's y-down angles.
    QPainterPath unit;
    unit.moveTo(std::cos(start), std::sin(start));
    unit.arcTo(QRectF(-1, -1, 2, 2), -start * 180.0 / std::numbers::pi, -span * 180.0 / std::numbers::pi);
    QTransform place;
    place.translate(center.x(), center.y());
    // Mapping applies the scale first, then the rotation, then the translation, undoing the order
    // in which the ellipse was taken apart.
    place.rotate(rotationDegrees);
    place.scale(rx, ry);
    QPainterPath placed = place.map(unit);
    // Ends exactly where asked, whatever the rounding.
    const int last = placed.elementCount() - 1;
    // An empty arc path falls back to a straight line.
    if (last < 0) {
        path.lineTo(to);
        return;
    }
    placed.setElementPositionAt(last, to.x(), to.y());
    // connectPath joins the arc with a line from the current point, which the arc's start matches
    // up to rounding.
    path.connectPath(placed);
}

} // namespace

QPainterPath parsePath(QStringView data)
{
    QPainterPath path;
    PathReader reader(data);
    QPointF start; // of the current subpath
    QChar command;
    // Stays false until the first move; lines, curves and arcs before then end the parse.
    bool hasPoint = false;
    while (!reader.atEnd()) {
        // When no letter comes, the last command repeats for the next numbers, as SVG allows: "L1
        // 2 3 4" draws two lines.
        if (const auto next = reader.command())
            command = *next;
        else if (command.isNull() || !reader.numberNext())
            break; // numbers before any command, or something unknown
        const bool relative = command.isLower();
        const QPointF here = path.currentPosition();
        // Relative coordinates add to the current point; before any point they count from (0, 0).
        const QPointF base = relative && hasPoint ? here : QPointF();
        const auto point = [&]() -> std::optional<QPointF> {
            const auto x = reader.number();
            const auto y = x ? reader.number() : std::nullopt;
            if (!y)
                return std::nullopt;
            const QPointF at = base + QPointF(*x, *y);
            return lineIconsInReach(at) ? std::optional(at) : std::nullopt;
        };
        // A horizontal or vertical line's new coordinate, when within reach.
        const auto coordinate = [&](double origin) -> std::optional<double> {
            const auto value = reader.number();
            if (!value || !lineIconsInReach((relative ? origin : 0) + *value))
                return std::nullopt;
            return (relative ? origin : 0) + *value;
        };
        switch (command.toUpper().unicode()) {
        case u'M': {
            const auto to = point();
            // A broken or out-of-reach point ends the parse, and the path so far is kept.
            if (!to)
                return path;
            path.moveTo(*to);
            start = *to;
            hasPoint = true;
            // Pairs after a move are lines.
            command = relative ? u'l' : u'L';
            break;
        }
        case u'L': {
            const auto to = point();
            if (!to || !hasPoint)
                return path;
            path.lineTo(*to);
            break;
        }
        case u'H': {
            const auto x = coordinate(here.x());
            if (!x || !hasPoint)
                return path;
            path.lineTo(*x, here.y());
            break;
        }
        case u'V': {
            const auto y = coordinate(here.y());
            if (!y || !hasPoint)
                return path;
            path.lineTo(here.x(), *y);
            break;
        }
        case u'C': {
            const auto c1 = point();
            const auto c2 = c1 ? point() : std::nullopt;
            const auto to = c2 ? point() : std::nullopt;
            if (!to || !hasPoint)
                return path;
            path.cubicTo(*c1, *c2, *to);
            break;
        }
        case u'A': {
            const auto rx = reader.number();
            const auto ry = rx ? reader.number() : std::nullopt;
            const auto rotation = ry ? reader.number() : std::nullopt;
            const auto large = rotation ? reader.flag() : std::nullopt;
            const auto sweep = large ? reader.flag() : std::nullopt;
            const auto to = sweep ? point() : std::nullopt;
            if (!to || !hasPoint)
                return path;
            arcTo(path, *rx, *ry, *rotation, *large, *sweep, *to);
            break;
        }
        case u'Z':
            if (hasPoint) {
                path.closeSubpath();
                // closeSubpath leaves the current point at (0, 0), so it is moved back to the
                // subpath start, where the next command must begin.
                path.moveTo(start);
            }
            command = QChar(); // numbers cannot follow
            break;
        // Commands not handled here, such as Q, S or T, end the parse.
        default:
            return path;
        }
    }
    return path;
}

QPainterPath outline(QStringView name)
{
    // Read each time: images are drawn once per name, colour and size, and kept by the
    // engine's image cache.
    const auto data = table().constFind(name);
    // An unknown name gives an empty path.
    return data == table().constEnd() ? QPainterPath() : parsePath(QStringView(*data));
}

QImage render(QStringView name, int size, const QColor &color, bool filled)
{
    // The image is at least 1×1 even for a size of zero or below, so the caller always gets a
    // transparent image.
    QImage image(std::max(1, size), std::max(1, size), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath path = outline(name);
    if (path.isEmpty() || size <= 0)
        return image;
    // Maps the 24-unit grid onto the image; at size 48 the scale is 2.
    const double scale = size / 24.0;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    if (filled) {
        // Winding fill keeps overlapping subpaths filled instead of cancelling each other.
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, color);
    }
    // The width is given in grid units: 2 units, but never thinner than 1.5 pixels. At size 48 the
    // pen is 2 units, or 4 pixels; at size 12 it is 3 units, or 1.5 pixels.
    QPen pen(color, std::max(1.5, 2 * scale) / scale);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
    return image;
}

Provider::Provider() : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage Provider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Ids read as name/RRGGBBAA/fill. value() gives an empty string for any missing part.
    const QStringList parts = id.split(u'/');
    const QString name = parts.value(0);
    // RRGGBBAA; black when it cannot be read.
    const QString hex = parts.value(1);
    // Exactly eight hex digits are needed, otherwise the colour is black. For example, ff0000ff
    // gives red 255, green 0, blue 0 and alpha 255.
    bool ok = hex.size() == 8;
    const quint32 rgba = ok ? hex.toUInt(&ok, 16) : 0;
    const QColor color = ok ? QColor(int(rgba >> 24), int(rgba >> 16 & 0xff), int(rgba >> 8 & 0xff), int(rgba & 0xff))
                            : QColor(Qt::black);
    // Only "1" fills; any other value draws the outline alone.
    const bool filled = parts.value(2) == u"1";
    // The larger requested side is used. With no request the icon is 24 pixels, and any request is
    // capped at 1024.
    int side = std::max(requestedSize.width(), requestedSize.height());
    if (side <= 0)
        side = 24;
    side = std::min(side, 1024);
    QImage image = render(name, side, color, filled);
    // size may be null; when it is given, it receives the image's real size.
    if (size)
        *size = image.size();
    return image;
}

} // namespace LineIcons
