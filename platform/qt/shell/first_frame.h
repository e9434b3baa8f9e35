#pragma once
#include <time.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace lumesca {

// Start-up measurements: a window told to exit after its first frame writes, once that
// frame is painted, the moment on CLOCK_MONOTONIC as one line on standard output. The app
// and the baseline window of the start-up bench both write it with this, so the bench
// times them the same way, and the process's teardown is not counted.
inline constexpr std::string_view kFirstFramePrefix = "first_frame_monotonic_ns: ";

inline long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

inline void reportFirstFrame() {
    const int prefix = static_cast<int>(kFirstFramePrefix.size());
    std::printf("%.*s%lld\n", prefix, kFirstFramePrefix.data(), monotonicNanoseconds());
    std::fflush(stdout);
}

// The moment in the output of a process that reported its first frame.
inline std::optional<long long> firstFrameIn(const std::string& output) {
    const std::size_t at = output.find(kFirstFramePrefix);
    if (at == std::string_view::npos) return std::nullopt;
    long long ns = 0;
    if (std::sscanf(output.c_str() + at + kFirstFramePrefix.size(), "%lld", &ns) != 1) return std::nullopt;
    return ns;
}

}  // namespace lumesca
