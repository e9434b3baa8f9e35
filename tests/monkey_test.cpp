// Random users on the real controller and scene: taps, keys, swipes, typing, the
// device's lifecycle, share answers and time, with the invariants checked after every
// event. A failure names its case and the shortest event list that repeats it.
#include <gtest/gtest.h>

#include "tests/support/monkey.h"

namespace lumesca {
namespace {

using test::MonkeyCase;

constexpr std::size_t kEvents = 20000;

class Monkey : public testing::TestWithParam<MonkeyCase> {};

TEST_P(Monkey, KeepsEveryInvariant) {
    const MonkeyCase& c = GetParam();
    const std::string report = test::runMonkeyCase(c, kEvents);
    EXPECT_TRUE(report.empty()) << report;
}

// Keys and lifecycle live from a first run and from a stored profile; then a device
// that is not ARM, where they are not.
INSTANTIATE_TEST_SUITE_P(Cases, Monkey,
                         testing::Values(MonkeyCase{1, {.arm = true, .storedProfile = false}},
                                         MonkeyCase{2, {.arm = true, .storedProfile = true}},
                                         MonkeyCase{3, {.arm = false, .storedProfile = true}}),
                         [](const auto& info) { return test::monkeyCaseName(info.param); });

}  // namespace
}  // namespace lumesca
