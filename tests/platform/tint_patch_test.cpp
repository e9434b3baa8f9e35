// A patch rewrites a picture's pixels for a new colour of the leaf inside it as drawing
// the picture again with that colour would: over a background, under a translucent ring
// of another colour, on the leaf's antialiased edges, in rows long and short.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/qt/render/tint_patch.h"
#include "tests/support/pixels.h"

namespace lumesca {
namespace {

constexpr QSize kSize(61, 47);

// A gradient, a disc in `colour` and a ring over it, as a picture would hold them.
QImage drawn(QRgb colour) {
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kSize.height(); ++y) {
        for (int x = 0; x < kSize.width(); ++x) image.setPixel(x, y, qRgb(40 + 3 * x, 200 - 2 * y, 90));
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(colour));
    painter.drawEllipse(QRectF(6.5, 4.3, 44, 38));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 240, 200, 110), 3.5));
    painter.drawEllipse(QRectF(10, 8, 36, 30));
    return image;
}

TEST(TintPatch, RewritesThePixelsAsDrawingThemInTheNewColourWould) {
    const QPoint at(5, 3);
    QImage picture(kSize + QSize(12, 9), QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(1, 2, 3));
    QPainter(&picture).drawImage(at, drawn(qRgb(90, 90, 90)));  // as the picture was made
    const TintPatch patch = tintPatchFrom(drawn(qRgb(0, 0, 0)), drawn(qRgb(255, 255, 255)), at);
    EXPECT_EQ(patch.rect, QRect(at, kSize));
    for (const QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 64, 96), qRgb(17, 230, 128)}) {
        SCOPED_TRACE(colour);
        writeTintPatch(patch, colour, picture);
        const QImage expected = drawn(colour);
        EXPECT_LE(test::largestChannelDifference(picture.copy(QRect(at, kSize)), expected), 1);
        EXPECT_EQ(picture.pixel(0, 0), qRgb(1, 2, 3));  // nothing is written outside
    }
}

}  // namespace
}  // namespace lumesca
