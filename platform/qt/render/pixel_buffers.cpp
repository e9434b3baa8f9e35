#include "platform/qt/render/pixel_buffers.h"

#include <algorithm>
#include <vector>

namespace lumesca::pixel_buffers {

namespace {

// Smaller buffers (a screen at one device pixel per unit) come cheaply from the allocator's
// free lists, and kept they would cost more memory than they save time; two cover a
// slide's screen and a layer over it.
constexpr qsizetype kMinBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxKept = 2;

std::vector<QImage>& kept() {
    static std::vector<QImage> buffers;
    return buffers;
}

}  // namespace

QImage take(QSize size) {
    auto& buffers = kept();
    const auto fits = std::find_if(buffers.begin(), buffers.end(), [&](const QImage& b) { return b.size() == size; });
    if (fits == buffers.end()) return QImage(size, QImage::Format_ARGB32_Premultiplied);
    QImage image = std::move(*fits);
    buffers.erase(fits);
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

void giveBack(QPixmap pixels) {
    if (pixels.isNull() || pixels.depth() != 32) return;
    QImage image = pixels.toImage();
    pixels = QPixmap();
    giveBack(std::move(image));
}

void giveBack(QImage image) {
    if (image.depth() != 32 || !image.isDetached() || image.sizeInBytes() < kMinBytes) return;
    auto& buffers = kept();
    if (buffers.size() == kMaxKept) buffers.erase(buffers.begin());
    buffers.push_back(std::move(image));
}

void releaseAll() { kept().clear(); }

}  // namespace lumesca::pixel_buffers
