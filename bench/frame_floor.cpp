/*
 * Builds two frame images once, then times a plain memory copy between them on each sample and
 * keeps the durations until the median is asked for.
 */
#include "bench/frame_floor.h"

#include <QElapsedTimer>
#include <cstring>

#include "bench/timing.h"

namespace lumesca::bench {

namespace {

QImage frameOf(double scale) {
    QImage frame(static_cast<int>(480 * scale), static_cast<int>(800 * scale), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    return frame;
}

void copyFrame(const QImage& from, QImage& to) {
    std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
    // Makes the compiler assume the copied bytes are read, so it cannot drop the copy.
    asm volatile("" ::: "memory");
}

}  // namespace

InterleavedFloor::InterleavedFloor(double scale) : from_(frameOf(scale)), to_(from_.size(), from_.format()) {}

void InterleavedFloor::sample() {
    QElapsedTimer t;
    t.start();
    copyFrame(from_, to_);
    samples_.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
}

double InterleavedFloor::median() const { return lumesca::bench::median(samples_); }

}  // namespace lumesca::bench
