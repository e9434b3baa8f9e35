#pragma once
#include <QImage>
#include <QPoint>
#include <QRgb>

#include "platform/qt/raster_target.h"

namespace lumesca {

// Premultiplied source-over of one pixel, rounded as Qt's blend rounds it: the source plus
// what its alpha leaves of the destination.
inline QRgb sourceOver(QRgb source, QRgb destination) {
    const uint left = 255 - qAlpha(source);
    const auto scaled = [left](uint channels) {  // two 8-bit channels 16 bits apart, times left / 255
        const uint t = channels * left;
        return ((t + ((t >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
    };
    return source + (scaled(destination & 0x00ff00ff) | (scaled((destination >> 8) & 0x00ff00ff) << 8));
}

// Composes premultiplied 32-bit pixels source-over at full opacity, with their top left at
// `at`, straight into the target's pixels, to the bit as Qt's blend does. Stretches of
// clear pixels are skipped and opaque ones copied, so art that is mostly either (a ring, a
// label) costs little more than its edges: Qt's blend takes about as long for every pixel,
// and a third of a small part's time goes to setting the blend up. False when it cannot
// (no AVX2 on this processor, pixels of another format): Qt then draws.
bool overStraight(const RasterTarget& target, const QImage& pixels, QPoint at);

}  // namespace lumesca
