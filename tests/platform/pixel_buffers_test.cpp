// Screen-sized buffers let go of in the middle of a motion are reused for the next picture of
// their size, but never while anything still draws from them.
#include <QPixmap>
#include <gtest/gtest.h>

#include "platform/qt/render/pixel_buffers.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

// A phone screen at three device pixels per unit.
const QSize kScreen(1440, 2400);

QPixmap screenPicture(QRgb colour) {
    QImage image = pixel_buffers::take(kScreen);
    image.fill(colour);
    return QPixmap::fromImage(std::move(image));
}

const uchar* bufferOf(const QPixmap& pixmap) { return pixmap.toImage().constBits(); }

class PixelBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        pixel_buffers::releaseAll();
    }
    void TearDown() override { pixel_buffers::releaseAll(); }
};

TEST_F(PixelBuffers, ABufferGivenBackIsTakenAgainForItsSizeOnly) {
    QPixmap picture = screenPicture(0xff102030);
    const uchar* buffer = bufferOf(picture);
    pixel_buffers::giveBack(std::move(picture));
    EXPECT_NE(pixel_buffers::take(QSize(800, 480)).constBits(), buffer);
    const QImage again = pixel_buffers::take(kScreen);
    EXPECT_EQ(again.constBits(), buffer);
    EXPECT_EQ(again.format(), QImage::Format_ARGB32_Premultiplied);
}

// A copy still drawn from (the shared cache of art renderings, say) keeps its pixels intact.
TEST_F(PixelBuffers, ABufferStillSharedIsNotReused) {
    QPixmap picture = screenPicture(0xff102030);
    const QPixmap stillDrawn = picture;
    pixel_buffers::giveBack(std::move(picture));
    QImage other = pixel_buffers::take(kScreen);
    EXPECT_NE(other.constBits(), bufferOf(stillDrawn));
    other.fill(Qt::red);
    EXPECT_EQ(stillDrawn.toImage().pixel(0, 0), 0xff102030);
}

}  // namespace
}  // namespace lumesca
