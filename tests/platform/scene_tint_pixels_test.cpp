// The shortcut for art of one colour tints as the general colour transform does.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/render/element_paint.h"
#include "tests/support/pixels.h"

namespace lumesca {
namespace {

// A disc of `colour` with an antialiased rim on transparency, premultiplied, as rendered
// art is; with a hole of radius `hole`, a ring, whose rows have a transparent stretch
// between opaque and antialiased ones.
QImage disc(QRgb colour, int size = 40, double hole = 0) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - size / 2.0, y - size / 2.0);
            const double inside = std::min(size / 2.0 - d, hole > 0 ? d - hole : size);
            const int a = inside > 2 ? 255 : inside > 0 ? static_cast<int>(255 * inside / 2) : 0;
            image.setPixel(x, y, qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a)));
        }
    }
    return image;
}

TEST(SceneTintPixels, OneColourArtTintsAsTheGeneralTransformDoes) {
    for (const double hole : {0.0, 9.0}) {
        SCOPED_TRACE(hole);
        const QImage art = disc(0xc08060, 40, hole);
        const auto flat = flatArt(art);
        ASSERT_TRUE(flat.has_value());
        // Tinted again into the same pixels, as a tint tween does each frame.
        QImage shortcut(art.size(), art.format());
        shortcut.fill(Qt::transparent);
        for (const ColorTransform& ct : {ColorTransform::tint(0x3050ff), ColorTransform::tint(0x3050ff, 0.4),
                                         ColorTransform::tint(0xffffff, 0.9), ColorTransform{}}) {
            QImage general(art.size(), art.format());
            applyColorTransform(art, general, ct);
            paintFlat(*flat, tintedFlatColour(*flat, ct), shortcut);
            EXPECT_LE(test::largestChannelDifference(general, shortcut), 2);
        }
    }
}

// Drawn straight into a frame's pixels, flat art lands as its pixels painted there do, to
// the bit, also where it hangs over the edge of what may be drawn.
void expectDrawnStraightAsPainted(const QImage& art) {
    const auto flat = flatArt(art);
    ASSERT_TRUE(flat.has_value());
    const AlphaTable colours = tintedFlatColour(*flat, ColorTransform::tint(0x3050ff));
    QImage pixels(art.size(), art.format());
    pixels.fill(Qt::transparent);
    paintFlat(*flat, colours, pixels);
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        QImage painted(64, 64, format), straight(64, 64, format);
        painted.fill(qRgba(0x20, 0x90, 0x40, 0xff));
        straight.fill(qRgba(0x20, 0x90, 0x40, 0xff));
        const QRect clip(0, 10, 50, 54);
        {
            QPainter painter(&painted);
            painter.setClipRect(clip);
            painter.drawImage(30, -5, pixels);
        }
        drawFlat(*flat, colours, straight, QPoint(30, -5), clip);
        EXPECT_EQ(test::largestChannelDifference(painted, straight), 0) << format;
    }
}

TEST(SceneTintPixels, FlatArtDrawnStraightMatchesItsPixelsPainted) {
    for (const double hole : {0.0, 9.0}) {
        SCOPED_TRACE(hole);
        expectDrawnStraightAsPainted(disc(0xc08060, 40, hole));
    }
}

TEST(SceneTintPixels, ArtOfSeveralColoursIsNotFlat) {
    QImage art = disc(0xc08060);
    art.setPixel(20, 20, qPremultiply(qRgba(0x10, 0x20, 0x30, 255)));
    EXPECT_FALSE(flatArt(art).has_value());
    QImage empty(8, 8, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_FALSE(flatArt(empty).has_value());
}

}  // namespace
}  // namespace lumesca
