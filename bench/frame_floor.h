#pragma once
#include <QImage>
#include <vector>

namespace lumesca::bench {

// Seconds to copy one frame of pixels of a 480 x 800 scene at `scale` (the memory floor
// a frame cannot beat): the median over `repetitions` copies.
double frameCopyFloor(double scale, int repetitions = 200);

// The same floor sampled between the frames being measured, so that both see the same
// load on the machine (memory bandwidth is shared with whatever else runs).
class InterleavedFloor {
public:
    explicit InterleavedFloor(double scale);
    void sample();
    double median() const;

private:
    QImage from_, to_;
    std::vector<double> samples_;
};

}  // namespace lumesca::bench
