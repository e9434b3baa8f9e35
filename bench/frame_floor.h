#pragma once
#include <QImage>
#include <vector>

namespace lumesca::bench {

// Seconds to copy one frame of pixels of a 480 x 800 scene at some scale (the memory floor
// a frame cannot beat), sampled between the frames being measured so that both see the
// same load on the machine (memory bandwidth is shared with whatever else runs): the
// median of the samples.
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
