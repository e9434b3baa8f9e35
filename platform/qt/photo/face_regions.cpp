/*
 * Turns 68 face points into soft masks, one for each makeup region. Face maps the points into
 * image pixels once; small builders then describe each region as a Shape, with sizes taken from
 * the face, eye or mouth so that they scale with it; cover draws the shape into an Alpha8 image
 * and feathers it. The constructor runs the builders in the order of Region and keeps the masks
 * for lookup.
 */
#include "platform/qt/photo/face_regions.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace lumesca::photo {

namespace {

// The 68-point layout: jaw 0-16, brows 17-21 and 22-26, nose 27-35, eyes 36-41 and
// 42-47, outer lips 48-59, inner lips 60-67.
struct Eye {
    std::array<int, 4> upperLid;  // outer corner to inner corner, along the lashes
    std::array<int, 4> brow;      // the brow points above each of them
    int first;                    // the eye's six points start here
};
// The second eye counts down so that both run from outer to inner corner. A lid has four points to
// the brow's five, so 19 and 24 go unused.
constexpr std::array<Eye, 2> kEyes{{{{36, 37, 38, 39}, {17, 18, 20, 21}, 36}, {{45, 44, 43, 42}, {26, 25, 23, 22}, 42}}};

class Face {
public:
    Face(const std::vector<PhotoPoint>& points, const QTransform& toImage) {
        for (std::size_t i = 0; i < points.size() && i < p_.size(); ++i)
            p_[i] = toImage.map(QPointF(points[i].x, points[i].y));
    }
    QPointF operator()(int i) const { return p_[i]; }
    QPolygonF polygon(int first, int last) const {
        QPolygonF poly;
        for (int i = first; i <= last; ++i) poly << p_[i];
        return poly;
    }
    double width() const { return QLineF(p_[0], p_[16]).length(); }
    double eyeWidth(const Eye& e) const { return QLineF(p_[e.upperLid.front()], p_[e.upperLid.back()]).length(); }
    // Along the upper lid, `t` of the way up to the brow.
    QPolygonF towardsBrow(const Eye& e, double t) const {
        QPolygonF line;
        for (std::size_t i = 0; i < e.upperLid.size(); ++i) {
            const QPointF lid = p_[e.upperLid[i]], brow = p_[e.brow[i]];
            // With the lid at y 100 and the brow at y 60, t 0.42 gives y 83.2; t 0 stays on the
            // lashes.
            line << lid + (brow - lid) * t;
        }
        return line;
    }

private:
    std::array<QPointF, 68> p_{};
};

QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

QPolygonF reversed(QPolygonF poly) {
    std::reverse(poly.begin(), poly.end());
    return poly;
}

// The band between two lines running the same way.
QPainterPath band(const QPolygonF& lower, const QPolygonF& upper) {
    QPainterPath path;
    // Going back along the upper line keeps the outline from crossing itself.
    path.addPolygon(lower + reversed(upper));
    path.closeSubpath();
    return path;
}

QPainterPath closedPolygon(const QPolygonF& poly) {
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

QPainterPath stroked(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath openLine(const QPolygonF& poly) {
    QPainterPath path;
    path.addPolygon(poly);
    return path;
}

// A region: what to fill, what to leave out of it, and how soft its edge is.
struct Shape {
    QPainterPath fill;
    QPainterPath spare;
    double feather = 1;
};

Shape lips(const Face& f) {
    QPainterPath mouth = closedPolygon(f.polygon(48, 59));
    return {mouth, closedPolygon(f.polygon(60, 67)), f.width() * 0.006};
}

Shape lipEdge(const Face& f) {
    return {stroked(closedPolygon(f.polygon(48, 59)), f.width() * 0.012), closedPolygon(f.polygon(60, 67)),
            f.width() * 0.004};
}

Shape lipHighlight(const Face& f) {
    // Just under halfway from the inner to the outer edge of the lower lip. With a mouth 100 wide
    // and a lip 20 thick the radii are 16 and 4.
    const QPointF centre = lerp(f(66), f(57), 0.45);
    const double rx = QLineF(f(48), f(54)).length() * 0.16, ry = QLineF(f(66), f(57)).length() * 0.2;
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return {path, {}, ry * 0.8};
}

Shape faceVeil(const Face& f) {
    const QPointF up = (f(27) - f(8)) * 0.3;
    QPolygonF outline = f.polygon(0, 16);
    // The jaw runs from 0 to 16, so the brows are added backwards to close the outline without a
    // crossing; the lift takes in the lower forehead.
    for (int i = 26; i >= 17; --i) outline << f(i) + up;
    QPainterPath spare;
    for (const Eye& e : kEyes) {
        spare.addPath(stroked(closedPolygon(f.polygon(e.first, e.first + 5)), f.eyeWidth(e) * 0.35));
        spare.addPath(closedPolygon(f.polygon(e.first, e.first + 5)));
    }
    spare.addPath(stroked(openLine(f.polygon(17, 21)), f.width() * 0.05));
    spare.addPath(stroked(openLine(f.polygon(22, 26)), f.width() * 0.05));
    spare.addPath(stroked(closedPolygon(f.polygon(48, 59)), f.width() * 0.03));
    spare.addPath(closedPolygon(f.polygon(48, 59)));
    return {closedPolygon(outline), spare, f.width() * 0.03};
}

// An eye product's shape on both eyes, in eye widths: a band from `low` to `high` of the
// way up from the lashes to the brow, or, with a `line` width, a line at `low`.
struct EyeShape {
    double low, high, line;
    bool sparesEye;  // leaves the eye's opening out
    double feather;
};

Shape aroundEyes(const Face& f, const EyeShape& shape) {
    Shape s;
    for (const Eye& e : kEyes) {
        const double width = f.eyeWidth(e);
        // A line width above zero picks the stroke, and high is then ignored.
        s.fill.addPath(shape.line > 0 ? stroked(openLine(f.towardsBrow(e, shape.low)), width * shape.line)
                                      : band(f.towardsBrow(e, shape.low), f.towardsBrow(e, shape.high)));
        if (shape.sparesEye) s.spare.addPath(closedPolygon(f.polygon(e.first, e.first + 5)));
        s.feather = width * shape.feather;
    }
    return s;
}

Shape lids(const Face& f) { return aroundEyes(f, {0, 0.42, 0, true, 0.08}); }
Shape crease(const Face& f) { return aroundEyes(f, {0.3, 0.6, 0, false, 0.12}); }
// The stroke is centred on the lashes and the eye's opening is spared, so on an eye 50 wide about
// 1.5 of its 3 pixels remain, above the lid's edge.
Shape lashLine(const Face& f) { return aroundEyes(f, {0, 0, 0.06, true, 0.02}); }
Shape lashes(const Face& f) { return aroundEyes(f, {0.05, 0, 0.1, false, 0.03}); }

Shape cheeks(const Face& f) {
    Shape s;
    const double r = f.width() * 0.11;
    for (const auto& [jawHigh, jawLow, nose] : {std::array{1, 2, 31}, std::array{15, 14, 35}}) {
        const QPointF centre = lerp(lerp(f(jawHigh), f(jawLow), 0.5), f(nose), 0.42);
        s.fill.addEllipse(centre, r * 1.15, r * 0.85);
    }
    s.feather = r * 0.6;
    return s;
}

Coverage cover(const Shape& shape, QRect bounds) {
    // Leaves room for the blur to fade out: a feather of 6 gives a radius of 3, whose three passes
    // spread up to 9 pixels, well inside a margin of 19. At the bounds the mask is cut instead.
    const int margin = static_cast<int>(std::ceil(shape.feather * 3)) + 1;
    const QRect rect = shape.fill.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin) & bounds;
    Coverage c{rect, QImage(rect.size().expandedTo(QSize(1, 1)), QImage::Format_Alpha8)};
    c.alpha.fill(0);
    if (rect.isEmpty()) return c;
    {
        // The painter's scope ends before feather writes to the pixels directly.
        QPainter painter(&c.alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-rect.topLeft());
        painter.fillPath(shape.fill, Qt::black);
        // Clear wipes what is already there, so the spare part must be drawn after the fill.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(shape.spare, Qt::black);
    }
    // Below a feather of 1 the radius rounds to 0 and antialiasing alone softens the edge, as for
    // the lip edge on a face 200 wide (0.8).
    feather(c.alpha, static_cast<int>(std::lround(shape.feather / 2)));
    return c;
}

// One pass of a running box sum over `count` values `stride` bytes apart.
void boxPass(uchar* values, int count, int stride, int radius, std::vector<uchar>& scratch) {
    scratch.resize(count);
    // The running sum still needs old values after they are overwritten in place, hence the copy.
    for (int i = 0; i < count; ++i) scratch[i] = values[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    // Positions past either end repeat the end value, so a mask does not fade at its border; count
    // must be at least 1. With radius 1, the values 0 0 255 255 become 0 85 170 255.
    for (int i = -radius; i <= radius; ++i) sum += scratch[std::clamp(i, 0, count - 1)];
    for (int i = 0; i < count; ++i) {
        values[i * stride] = static_cast<uchar>(sum / window);
        sum += scratch[std::min(i + radius + 1, count - 1)] - scratch[std::max(i - radius, 0)];
    }
}

}  // namespace

void feather(QImage& alpha, int radius) {
    if (radius < 1) return;
    std::vector<uchar> scratch;
    // Rows may be padded, so columns step by the bytes per line, not by the width.
    const int w = alpha.width(), h = alpha.height(), stride = static_cast<int>(alpha.bytesPerLine());
    uchar* bits = alpha.bits();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxPass(bits + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x) boxPass(bits + x, h, stride, radius, scratch);
    }
}

FaceRegions::FaceRegions(const std::vector<PhotoPoint>& landmarks, const QTransform& photoToImage, QRect bounds) {
    const Face f(landmarks, photoToImage);
    using Make = Shape (*)(const Face&);
    // In the order of Region.
    constexpr std::array<Make, kRegions> makers{faceVeil, crease, lids, cheeks, lashes, lashLine, lips, lipEdge, lipHighlight};
    // The lookup casts a Region to this index, so the makers must follow the enum's order or
    // products land on the wrong part of the face.
    for (int i = 0; i < kRegions; ++i) regions_[i] = cover(makers[i](f), bounds);
}

}  // namespace lumesca::photo
