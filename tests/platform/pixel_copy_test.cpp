// Opaque pixels copied straight into a painter's pixels land as Qt's blit puts them, at
// every offset (the copy changes its method where the rows' addresses nearly coincide).
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/qt/render/pixel_copy.h"

namespace lumesca {
namespace {

// Wider than a page of memory per row, so that some offsets put each row just past its source.
QImage stripes(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = qRgb(x * 7, y * 3, (x ^ y) & 0xff);
    }
    return image;
}

TEST(PixelCopy, CopiesAsQtBlitsAtEveryOffsetAndClip) {
    const QImage pixels = stripes(QSize(1500, 40));
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 3), QPoint(7, -5), QPoint(-58, 2), QPoint(230, 0), QPoint(1400, 30)}) {
            for (const bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << format << " at " << at.x() << "," << at.y() << " clipped " << clipped);
                QImage painted(1600, 48, format), straight(1600, 48, format);
                painted.fill(Qt::white);
                straight.fill(Qt::white);
                const QRect clip(5, 4, 1200, 30);
                {
                    QPainter painter(&painted);
                    if (clipped) painter.setClipRect(clip);
                    painter.drawImage(at, pixels);
                }
                QPainter painter(&straight);
                if (clipped) painter.setClipRect(clip);
                const auto onto = rasterTargetOf(painter);
                ASSERT_TRUE(onto.has_value());
                ASSERT_TRUE(copyOpaqueStraight(*onto, pixels, at));
                painter.end();
                EXPECT_EQ(painted, straight);
            }
        }
    }
}

TEST(PixelCopy, LeavesToQtWhatACopyWouldGetWrong) {
    QImage frame(64, 64, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    QImage translucent(8, 8, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(qRgba(0, 0, 0, 0x80));
    QPainter painter(&frame);
    const auto onto = rasterTargetOf(painter);
    ASSERT_TRUE(onto.has_value());
    EXPECT_FALSE(copyOpaqueStraight(*onto, translucent, QPoint()));
}

}  // namespace
}  // namespace lumesca
