/*
 * Samples the skin, eye and hair colours of a face: landmarks become painter paths, the pixels
 * inside each path become Lab values, and each set is sorted by lightness and averaged over its
 * middle. The steps share no state and hand their results on by value. Points are read by index
 * without a bounds check, up to 47, so the landmarks must hold at least 48.
 */
#include "platform/qt/photo/face_colours.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace lumesca::photo {

namespace {

QPointF at(const std::vector<PhotoPoint>& p, int i) { return {p[i].x, p[i].y}; }

// The pixels of `image` inside `area`, as CIELAB.
std::vector<Lab> pixelsIn(const QImage& image, const QPainterPath& area) {
    std::vector<Lab> lab;
    // Clipping to the image keeps the scan line reads in range when a patch hangs over the edge; a
    // patch wholly outside gives no pixels.
    const QRect box = area.boundingRect().toAlignedRect() & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!area.contains(QPointF(x + 0.5, y + 0.5))) continue;
            lab.push_back(labFromRgb(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
        }
    }
    return lab;
}

// The mean of the shades between the `low` and `high` fractions of lightness.
Lab middleMean(std::vector<Lab> lab, double low, double high) {
    // Without samples the count below would be zero, and the mean a division by it.
    if (lab.empty()) return {};
    std::sort(lab.begin(), lab.end(), [](const Lab& p, const Lab& q) { return p.L < q.L; });
    const auto first = static_cast<std::size_t>(lab.size() * low);
    // Keeps at least one sample however short the list: ten at 0.2 to 0.8 use indices 2 to 7, a
    // single one uses index 0.
    const auto last = std::max(first + 1, static_cast<std::size_t>(lab.size() * high));
    Lab sum;
    for (std::size_t i = first; i < last && i < lab.size(); ++i) {
        sum.L += lab[i].L;
        sum.a += lab[i].a;
        sum.b += lab[i].b;
    }
    const double n = static_cast<double>(std::min(last, lab.size()) - first);
    return {sum.L / n, sum.a / n, sum.b / n};
}

QPainterPath square(QPointF centre, double side) {
    QPainterPath path;
    path.addRect(QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)));
    return path;
}

QPainterPath skinPatches(const std::vector<PhotoPoint>& p) {
    const double faceWidth = QLineF(at(p, 0), at(p, 16)).length();
    const QPointF up = (at(p, 27) - at(p, 8)) * 0.12;
    QPainterPath patches;
    // Halfway between jaw and nose, shifted by the step from point 30 to 29, so the patch follows
    // the face's tilt and size.
    patches.addPath(square((at(p, 2) + at(p, 31)) / 2 + (at(p, 29) - at(p, 30)), faceWidth * 0.1));
    patches.addPath(square((at(p, 14) + at(p, 35)) / 2 + (at(p, 29) - at(p, 30)), faceWidth * 0.1));
    patches.addPath(square((at(p, 19) + at(p, 24)) / 2 + up, faceWidth * 0.1));
    return patches;
}

// Inside each eye's outline, a ring around its centre that leaves out the pupil.
QPainterPath irisRings(const std::vector<PhotoPoint>& p) {
    QPainterPath rings;
    for (int first : {36, 42}) {
        QPolygonF eye;
        for (int i = first; i < first + 6; ++i) eye << at(p, i);
        QPainterPath outline;
        outline.addPolygon(eye);
        outline.closeSubpath();
        const QPointF centre = eye.boundingRect().center();
        const double radius = eye.boundingRect().height() * 0.5;
        QPainterPath ring;
        ring.addEllipse(centre, radius, radius);
        QPainterPath pupil;
        pupil.addEllipse(centre, radius * 0.35, radius * 0.35);
        // An eye 20 pixels high gives a ring from 3.5 to 10 pixels out; the outline then cuts off
        // what the lids cover.
        rings.addPath(outline.intersected(ring).subtracted(pupil));
    }
    return rings;
}

QPainterPath hairBand(const std::vector<PhotoPoint>& p) {
    const QPointF up = at(p, 27) - at(p, 8);
    const QPointF browMid = (at(p, 19) + at(p, 24)) / 2;
    const double halfWidth = QLineF(at(p, 17), at(p, 26)).length() * 0.35;
    const QPointF across = QPointF(at(p, 26) - at(p, 17)) / QLineF(at(p, 17), at(p, 26)).length() * halfWidth;
    // If point 27 lies 100 pixels from point 8, the band runs from 62 to 80 pixels beyond the
    // brows, in that same direction.
    const QPointF low = browMid + up * 0.62, high = browMid + up * 0.8;
    QPainterPath band;
    band.addPolygon(QPolygonF{low - across, low + across, high + across, high - across});
    band.closeSubpath();
    return band;
}

}  // namespace

FaceColours sampleFaceColours(const QImage& image, const std::vector<PhotoPoint>& landmarks) {
    FaceColours c;
    c.skin = middleMean(pixelsIn(image, skinPatches(landmarks)), 0.2, 0.8);
    // Stopping at 0.6 drops more of the light end, where the white of the eye would pull the mean
    // up.
    c.eyes = middleMean(pixelsIn(image, irisRings(landmarks)), 0.15, 0.6);
    c.hair = middleMean(pixelsIn(image, hairBand(landmarks)), 0.15, 0.85);
    return c;
}

}  // namespace lumesca::photo
