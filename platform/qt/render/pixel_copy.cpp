#include "platform/qt/render/pixel_copy.h"

#include <cstdint>
#include <cstring>

namespace lumesca {

namespace {

// A long forward copy whose destination lies just past its source modulo 4 KB runs several
// times slower on x86 (the string-copy instructions memcpy uses for long rows take the
// stores for loads of the same addresses): a slide crosses such offsets every few pixels.
// Copied from the end backwards, a chunk at a time, each load lies below the stores before it.
bool aliasesForward(const uchar* to, const uchar* from) {
    constexpr std::uintptr_t kPage = 4096, kNear = 64;
    const std::uintptr_t ahead = (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % kPage;
    return ahead != 0 && ahead < kNear;
}

void copyRow(uchar* to, const uchar* from, std::size_t bytes) {
    constexpr std::size_t kChunk = 256;
    if (!aliasesForward(to, from)) {
        std::memcpy(to, from, bytes);
        return;
    }
    while (bytes > kChunk) {
        bytes -= kChunk;
        std::memcpy(to + bytes, from + bytes, kChunk);
    }
    std::memcpy(to, from, bytes);
}

}  // namespace

bool copyOpaqueStraight(const RasterTarget& target, const QImage& pixels, QPoint at) {
    if (pixels.depth() != 32 || pixels.hasAlphaChannel()) return false;
    forEachRowOnto(target, pixels, at, [](std::uint32_t* to, const std::uint32_t* from, int width) {
        copyRow(reinterpret_cast<uchar*>(to), reinterpret_cast<const uchar*>(from), static_cast<std::size_t>(width) * 4);
    });
    return true;
}

}  // namespace lumesca
