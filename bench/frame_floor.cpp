#include "bench/frame_floor.h"

#include <QImage>
#include <cstring>

#include "bench/timing.h"

namespace lumesca::bench {

double frameCopyFloor(double scale, int repetitions) {
    QImage from(static_cast<int>(480 * scale), static_cast<int>(800 * scale), QImage::Format_ARGB32_Premultiplied);
    from.fill(Qt::white);
    QImage to(from.size(), from.format());
    const auto samples = sample(repetitions, [&] {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
        asm volatile("" ::: "memory");
    });
    return median(samples);
}

}  // namespace lumesca::bench
