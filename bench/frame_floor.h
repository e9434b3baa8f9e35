#pragma once

namespace lumesca::bench {

// Seconds to copy one frame of pixels of a 480 x 800 scene at `scale` (the memory floor
// a frame cannot beat): the median over `repetitions` copies.
double frameCopyFloor(double scale, int repetitions = 200);

}  // namespace lumesca::bench
