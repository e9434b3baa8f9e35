// Pixels faded straight into a painter's pixels land within a few levels of Qt's own blend
// at that opacity, for translucent and opaque pixels, at every offset and clip.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/qt/render/pixel_fade.h"

namespace lumesca {
namespace {

// Every alpha, with colours no brighter than it (premultiplied), or opaque; translucent
// pixels have clear stretches too, which the fade passes over.
QImage pattern(QSize size, QImage::Format format) {
    // Size and format are the caller's; both formats used here store 32 bits a pixel, which is
    // what lets a row be written as QRgb.
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const bool opaque = format == QImage::Format_RGB32;
            // At x 10, y 1 a translucent pixel gets alpha 50 + 11 = 61; red is 70 % 62 = 8, green
            // 13 and blue 33, none above the alpha.
            int a = opaque ? 255 : (x * 5 + y * 11) % 256;
            // In every third row columns 8 to 15 are clear and 16 to 23 opaque, so runs of both
            // sit next to mixed alphas.
            if (!opaque && x >= 8 && x < 24 && y % 3 == 0) a = x < 16 ? 0 : 255;
            // The remainder by a + 1 keeps each colour within 0 to a, the premultiplied rule; for
            // a clear pixel it is a remainder by 1, so all four bytes are 0.
            row[x] = qRgba((x * 7) % (a + 1), (y * 13) % (a + 1), ((x ^ y) * 3) % (a + 1), a);
        }
    }
    return image;
}

// Compares byte by byte, alpha included. Both images must share size and format, since the row
// length of the first is used to read the second.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = a.constScanLine(y);
        const auto* pb = b.constScanLine(y);
        for (int i = 0; i < a.bytesPerLine(); ++i) largest = std::max(largest, std::abs(pa[i] - pb[i]));
    }
    return largest;
}

TEST(PixelFade, LandsWithinThreeLevelsOfQtsBlend) {
    for (const QImage::Format source : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage pixels = pattern(QSize(37, 21), source);  // rows of 4 x 8 pixels and a tail
        for (const QImage::Format target : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            const QImage below = pattern(QSize(64, 40), target);
            for (const double opacity : {0.02, 0.3, 0.5, 0.77, 0.99}) {
                // The offsets cover a start at the corner, an uneven one, one cut off at the left
                // and top, and one cut off at the right and bottom. At 50,30 only 14 columns and
                // 10 rows fit in the target, and with the clip, which ends before column 42 and
                // row 28, nothing may be drawn at all.
                for (const QPoint at : {QPoint(0, 0), QPoint(3, 5), QPoint(-9, -4), QPoint(50, 30)}) {
                    for (const bool clipped : {false, true}) {
                        SCOPED_TRACE(testing::Message() << source << " on " << target << " at " << opacity << " "
                                                        << at.x() << "," << at.y() << " clipped " << clipped);
                        // Both copies share the pixels of the picture below until a painter begins
                        // on them, so that picture stays unchanged for the next round.
                        QImage byQt = below, straight = below;
                        const QRect clip(2, 3, 40, 25);
                        {
                            // The block ends this painter before the result is read.
                            QPainter painter(&byQt);
                            if (clipped) painter.setClipRect(clip);
                            painter.setOpacity(opacity);
                            painter.drawImage(at, pixels);
                        }
                        QPainter painter(&straight);
                        if (clipped) painter.setClipRect(clip);
                        // Taken after the clip is set: fadeStraight is handed no painter, so the
                        // clip can reach it only through this target.
                        const auto onto = rasterTargetOf(painter);
                        ASSERT_TRUE(onto.has_value());
                        ASSERT_TRUE(fadeStraight(*onto, pixels, at, opacity));
                        painter.end();
                        // The limit holds for the worst single byte, not for an average, so one
                        // wrong pixel at an edge is enough to fail.
                        EXPECT_LE(largestDifference(byQt, straight), 3);
                    }
                }
            }
        }
    }
}

TEST(PixelFade, LeavesToQtWhatItDoesNotDo) {
    QImage frame(32, 32, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    const QImage translucent = pattern(QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    // The same picture with its colours no longer multiplied by alpha; only the format differs
    // from what the first test fades.
    const QImage unpremultiplied = translucent.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&frame);
    const auto onto = rasterTargetOf(painter);
    ASSERT_TRUE(onto.has_value());
    EXPECT_FALSE(fadeStraight(*onto, translucent, QPoint(), 1)) << "a fade at full opacity is a plain blend";
    EXPECT_FALSE(fadeStraight(*onto, unpremultiplied, QPoint(), 0.5));
    // The mode changes only after a target was obtained from this same painter, so the refusal
    // below comes from the mode and not from the frame.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    EXPECT_FALSE(rasterTargetOf(painter).has_value());
}

// A stack of opaque fades over an opaque picture gives, to the bit, what copying the picture
// and fading each over it in turn gives, wherever it lands and however it is clipped.
TEST(PixelFade, AStackOfFadesDrawsAsEachFadeInTurnWould) {
    const QImage under = pattern(QSize(37, 21), QImage::Format_RGB32);
    // Mirroring one picture sideways and the other upside down gives three opaque pictures of one
    // size that differ, so a mixed-up order or picture shows in the result.
    const QImage first = pattern(QSize(37, 21), QImage::Format_RGB32).mirrored(true, false);
    const QImage second = pattern(QSize(37, 21), QImage::Format_RGB32).mirrored(false, true);
    for (const QImage::Format target : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        // Stacks of one, two and three fades, the last using the bottom picture again as a fade. A
        // Fade points to its picture, so the pictures are declared outside the loops and outlive
        // each stack.
        for (const std::vector<Fade>& fades : {std::vector<Fade>{{&first, 0.3}}, std::vector<Fade>{{&first, 0.06}, {&second, 0.06}},
                                               std::vector<Fade>{{&first, 0.99}, {&second, 0.5}, {&under, 0.77}}}) {
            for (const QPoint at : {QPoint(0, 0), QPoint(3, 5), QPoint(-9, -4), QPoint(50, 30)}) {
                SCOPED_TRACE(testing::Message() << target << ", " << fades.size() << " fades at " << at.x() << "," << at.y());
                QImage inTurn = pattern(QSize(64, 40), target), stacked = inTurn;
                // Beginning a painter detaches its image, so the two paintings start from equal
                // pixels but do not touch each other.
                QPainter painter(&inTurn), stack(&stacked);
                for (QPainter* p : {&painter, &stack}) p->setClipRect(QRect(2, 3, 40, 25));
                const auto byTurns = rasterTargetOf(painter), atOnce = rasterTargetOf(stack);
                ASSERT_TRUE(byTurns && atOnce);
                ASSERT_TRUE(fadeStackStraight(*atOnce, under, fades, at));
                // The bottom picture is opaque, so Qt's plain drawing copies it; the fades then go
                // on top in list order, the first one lowest.
                painter.drawImage(at, under);
                for (const Fade& fade : fades) ASSERT_TRUE(fadeStraight(*byTurns, *fade.pixels, at, fade.opacity));
                painter.end();
                stack.end();
                // Zero here, not three: both sides use the project's own fade, so rounding has to
                // agree after each layer and not just at the end.
                EXPECT_EQ(largestDifference(inTurn, stacked), 0);
            }
        }
    }
}

TEST(PixelFade, AStackTakesOnlyOpaquePicturesOfOneSize) {
    const QImage under = pattern(QSize(16, 16), QImage::Format_RGB32);
    const QImage translucent = pattern(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    // One column short of the 16 that the bottom picture has.
    const QImage smaller = pattern(QSize(15, 16), QImage::Format_RGB32);
    QImage frame(32, 32, QImage::Format_RGB32);
    QPainter painter(&frame);
    const auto onto = rasterTargetOf(painter);
    ASSERT_TRUE(onto.has_value());
    EXPECT_FALSE(fadeStackStraight(*onto, under, {{&translucent, 0.5}}, QPoint()));
    EXPECT_FALSE(fadeStackStraight(*onto, under, {{&smaller, 0.5}}, QPoint()));
    // Here the fade itself is acceptable and the bottom picture is the one with alpha.
    EXPECT_FALSE(fadeStackStraight(*onto, translucent, {{&under, 0.5}}, QPoint()));
    EXPECT_FALSE(fadeStackStraight(*onto, under, {{&under, 1.0}}, QPoint())) << "full opacity is a copy";
}

// A scrim of one translucent colour with a card of other pixels on it, some of them clear.
QImage scrimWithCard(QRgb colour) {
    QImage image(QSize(90, 70), QImage::Format_ARGB32_Premultiplied);
    // The value is stored as it stands, so a caller with a translucent colour has to premultiply
    // it first.
    image.fill(colour);
    const QImage card = pattern(QSize(37, 21), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < card.height(); ++y) {
        // The card takes columns 20 to 56 and rows 30 to 50, which leaves 5523 of the 6300 pixels
        // in the scrim's colour.
        for (int x = 0; x < card.width(); ++x) image.setPixel(x + 20, y + 30, card.pixel(x, y));
    }
    return image;
}

// The colour all around is composed by itself: below full opacity the same pixels as a
// fade of all of them, at full opacity the same as Qt's blend, to the bit.
TEST(PixelFade, ScrimAroundACardDrawsAsAllItsPixelsWould) {
    // Premultiplied by 140 / 255, the colour is stored as 25, 19, 21 with alpha 140.
    const QImage pixels = scrimWithCard(qPremultiply(qRgba(46, 35, 39, 140)));
    // Worked out once from the pixels alone and used for each target, opacity and offset below.
    const auto surround = surroundOf(pixels);
    ASSERT_TRUE(surround.has_value());
    for (const QImage::Format target : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage below = pattern(QSize(120, 100), target);
        for (const double opacity : {0.02, 0.3, 0.77, 0.99, 1.0}) {
            // At -31,-12 the scrim left of the card falls outside the clip, so the card's rows
            // begin in the middle of the card. At 70,60 the card would start at row 90, past the
            // clip's last row 82, so only surround is drawn.
            for (const QPoint at : {QPoint(0, 0), QPoint(13, 9), QPoint(-31, -12), QPoint(70, 60)}) {
                SCOPED_TRACE(testing::Message() << target << " at " << opacity << " " << at.x() << "," << at.y());
                QImage whole = below, surrounded = below;
                for (QImage* image : {&whole, &surrounded}) {
                    // Lives for one round of the loop, so painting on both images is over before
                    // they are compared.
                    QPainter painter(image);
                    painter.setClipRect(QRect(2, 3, 100, 80));
                    const auto onto = rasterTargetOf(painter);
                    ASSERT_TRUE(onto.has_value());
                    bool drawn = true;
                    if (image == &surrounded) {
                        drawn = drawSurroundedStraight(*onto, pixels, *surround, at, opacity);
                    } else if (opacity < 1) {
                        // The reference depends on the opacity because fadeStraight declines full
                        // opacity, while drawSurroundedStraight has to accept it.
                        drawn = fadeStraight(*onto, pixels, at, opacity);
                    } else {
                        painter.drawImage(at, pixels);
                    }
                    ASSERT_TRUE(drawn);
                }
                EXPECT_EQ(largestDifference(whole, surrounded), 0);
            }
        }
    }
}

// A scrim over a picture copied in the same pass gives, to the bit, the copy and then the
// scrim, clear pixels on its card too; a picture of another size or with alpha is not taken.
TEST(PixelFade, AScrimOverAPictureDrawsAsTheCopyAndThenTheScrimWould) {
    QImage pixels = scrimWithCard(qPremultiply(qRgba(46, 35, 39, 140)));
    // Clears the card's last eight columns in its first ten rows. In a single pass such pixels
    // still need the picture beneath them; passing them over would leave the target's old pixels
    // showing.
    for (int y = 30; y < 40; ++y) {
        for (int x = 49; x < 57; ++x) pixels.setPixel(x, y, 0);  // the card's rows end clear there
    }
    const auto surround = surroundOf(pixels);
    ASSERT_TRUE(surround.has_value());
    const QImage under = pattern(pixels.size(), QImage::Format_RGB32);
    for (const QImage::Format target : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        // At 0.001 even a full byte weighs only about a quarter of a level, so the scrim all but
        // vanishes, yet the picture below must still be copied.
        for (const double opacity : {0.001, 0.3, 1.0}) {
            for (const QPoint at : {QPoint(0, 0), QPoint(-31, -12), QPoint(70, 60)}) {
                SCOPED_TRACE(testing::Message() << target << " at " << opacity << " " << at.x() << "," << at.y());
                QImage inTurn = pattern(QSize(120, 100), target), onePass = inTurn;
                QPainter painter(&inTurn), pass(&onePass);
                for (QPainter* p : {&painter, &pass}) p->setClipRect(QRect(2, 3, 100, 80));
                const auto byTurns = rasterTargetOf(painter), atOnce = rasterTargetOf(pass);
                ASSERT_TRUE(byTurns && atOnce);
                // With the last argument the picture is laid down in the same pass; without it, as
                // in the call further down, the scrim goes over what the target already holds.
                ASSERT_TRUE(drawSurroundedStraight(*atOnce, pixels, *surround, at, opacity, &under));
                painter.drawImage(at, under);
                ASSERT_TRUE(drawSurroundedStraight(*byTurns, pixels, *surround, at, opacity));
                painter.end();
                pass.end();
                EXPECT_EQ(largestDifference(inTurn, onePass), 0);
            }
        }
    }
    QImage frame(QSize(120, 100), QImage::Format_RGB32);
    QPainter painter(&frame);
    const auto onto = rasterTargetOf(painter);
    ASSERT_TRUE(onto.has_value());
    // Each picture breaks one rule only: the first is a column narrower than the 90 of the scrim,
    // the second has the right size but carries alpha.
    const QImage smaller = under.copy(0, 0, 89, 70), translucent = pattern(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(drawSurroundedStraight(*onto, pixels, *surround, QPoint(), 0.5, &smaller));
    EXPECT_FALSE(drawSurroundedStraight(*onto, pixels, *surround, QPoint(), 0.5, &translucent));
}

// A row's surround ends at its first other pixel and begins again after its last, wherever
// they lie, at the row's very ends too, and whatever lies between them.
TEST(PixelFade, ARowsSurroundEndsAtItsFirstAndLastOtherPixels) {
    // Half open: from is the first other pixel and to is one past the last.
    struct Span {
        int from, to;
    };
    // The spans include single pixels at both ends, one that starts and ends on multiples of
    // eight, others just off them, and a whole row with no surround left.
    for (const Span card : {Span{0, 1}, {1, 2}, {7, 9}, {8, 16}, {9, 81}, {20, 57}, {53, 90}, {89, 90}, {0, 90}}) {
        SCOPED_TRACE(testing::Message() << card.from << " to " << card.to);
        QImage image(QSize(90, 70), QImage::Format_ARGB32_Premultiplied);
        image.fill(qPremultiply(qRgba(46, 35, 39, 140)));
        for (int x = card.from; x < card.to; ++x) image.setPixel(x, 5, qRgba(1, 2, 3, 200));
        // For the span 8 to 16 only pixels 8 and 15 are changed here; 9 to 14 keep the scrim's
        // colour, yet the row must still report 8 and 16. A span of one pixel sets the same pixel
        // twice.
        image.setPixel(card.from, 6, 0);  // only the ends differ in this row
        image.setPixel(card.to - 1, 6, 0);
        const auto surround = surroundOf(image);
        ASSERT_TRUE(surround.has_value());
        EXPECT_EQ(surround->rows[5], std::pair(card.from, card.to));
        EXPECT_EQ(surround->rows[6], std::pair(card.from, card.to));
        // A row without other pixels reports its width twice: the surround before the card fills
        // the row and the one after it is empty.
        EXPECT_EQ(surround->rows[7], std::pair(90, 90));
    }
}

TEST(PixelFade, OnlyPixelsMostlyOfOneTranslucentColourHaveASurround) {
    EXPECT_TRUE(surroundOf(scrimWithCard(qPremultiply(qRgba(46, 35, 39, 140)))).has_value());
    EXPECT_FALSE(surroundOf(scrimWithCard(qRgba(0, 0, 0, 0))).has_value()) << "clear pixels cost nothing to pass over";
    EXPECT_FALSE(surroundOf(scrimWithCard(qRgb(46, 35, 39))).has_value()) << "opaque ones are copied";
    // Colour and alpha change from pixel to pixel here, so no single colour makes up most of the
    // picture.
    EXPECT_FALSE(surroundOf(pattern(QSize(90, 70), QImage::Format_ARGB32_Premultiplied)).has_value());
}

}  // namespace
}  // namespace lumesca
