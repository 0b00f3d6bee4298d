#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickImageProvider>
#include <QSize>
#include <QStringView>

// The line icons of the screens: outlines on a 24-unit grid, stroked with round ends, drawn
// once per name, colour and size and shared by every image that shows them.
namespace LineIcons {

// The outline of that icon on its 24-unit grid; empty for an unknown name.
[[nodiscard]] QPainterPath outline(QStringView name);

// Reads path data as SVG writes it (M, L, H, V, C, A and Z, absolute or relative; numbers
// separated by spaces or commas). Reading stops at the first thing it does not understand,
// keeping what came before; a point farther than a million units from the origin is such a
// thing. An arc whose radii or centre end up that far away, or cannot be worked out, is drawn
// as a straight line to its end point.
[[nodiscard]] QPainterPath parsePath(QStringView data);

// The icon drawn at that size (in pixels, square): stroked in `color` with a line of 2 units
// at 24 pixels, never thinner than 1.5 pixels; also filled when `filled`. Transparent
// elsewhere; an unknown name gives a transparent image.
[[nodiscard]] QImage render(QStringView name, int size, const QColor &color, bool filled);

// Serves "image://icon/NAME/RRGGBBAA/FILLED" (FILLED "1" or "0") at the size asked for (24
// pixels when none is).
class Provider : public QQuickImageProvider
{
public:
    Provider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace LineIcons
