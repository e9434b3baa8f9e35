// The monkey's long tier: half a million events in five cases of other random streams.
#include <gtest/gtest.h>

#include "tests/support/monkey.h"

namespace lumesca {
namespace {

using test::MonkeyCase;

// Runs the shared random-user driver over a table of cases with this many events each; a case
// passes when the driver's report comes back empty, and otherwise the report is the failure
// message.
constexpr std::size_t kEventsPerCase = 100000;

class LongMonkey : public testing::TestWithParam<MonkeyCase> {};

TEST_P(LongMonkey, KeepsEveryInvariant) {
    const MonkeyCase& c = GetParam();
    const std::string report = test::runMonkeyCase(c, kEventsPerCase);
    EXPECT_TRUE(report.empty()) << report;
}

// The first four cases cover each pairing of the two options; 105 repeats the options of 102 under
// another number.
INSTANTIATE_TEST_SUITE_P(Cases, LongMonkey,
                         testing::Values(MonkeyCase{101, {.arm = true, .storedProfile = false}},
                                         MonkeyCase{102, {.arm = true, .storedProfile = true}},
                                         MonkeyCase{103, {.arm = false, .storedProfile = false}},
                                         MonkeyCase{104, {.arm = false, .storedProfile = true}},
                                         MonkeyCase{105, {.arm = true, .storedProfile = true}}),
                         [](const auto& info) { return test::monkeyCaseName(info.param); });

}  // namespace
}  // namespace lumesca
