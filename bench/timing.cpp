/*
 * Times work with a monotonic clock, picks percentiles from the sorted durations and prints
 * figures one per line.
 */
#include "bench/timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lumesca::bench {

std::vector<double> sample(int repetitions, const std::function<void()>& work) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(repetitions));
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        out.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return out;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Nearest rank, counted from one and then shifted to an index: 4 samples at 0.5 give ceil(2) -
    // 1 = 1, the lower middle one, with no averaging.
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size()))) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

double median(const std::vector<double>& samples) { return percentile(samples, 0.5); }

void report(const std::string& name, double value) {
    std::printf("%s: %.3g\n", name.c_str(), value);
    // Lets a reading script see each figure as soon as it is known.
    std::fflush(stdout);
}

}  // namespace lumesca::bench
