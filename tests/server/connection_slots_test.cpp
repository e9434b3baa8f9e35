#include "server/connection_slots.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <future>

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

bool recalledWithin(const ConnectionSlots::Slot& slot, std::chrono::milliseconds limit) {
    pollfd entry{slot.recallFd(), POLLIN, 0};
    return poll(&entry, 1, static_cast<int>(limit.count())) == 1;
}

TEST(ConnectionSlots, ANewcomerHasTheLongestSilentHolderRecalledAndTakesItsSlot) {
    ConnectionSlots slots(2);
    auto oldest = slots.acquire(0ms);
    auto newer = slots.acquire(0ms);
    ASSERT_TRUE(oldest && newer);

    auto newcomer = std::async(std::launch::async, [&] { return slots.acquire(2s); });
    ASSERT_TRUE(recalledWithin(*oldest, 1s));
    EXPECT_FALSE(recalledWithin(*newer, 0ms));
    oldest.reset();
    EXPECT_TRUE(newcomer.get());
}

// A peer sends its request as it connects: one silent for a moment only is not recalled, and
// one that has spoken never is. With every holder speaking, a newcomer waits a moment only:
// slow requests could keep it waiting to their deadline. A holder ending within it frees a
// slot for the newcomer, as in a burst.
TEST(ConnectionSlots, HoldersJustTakenInOrSpeakingKeepTheirSlots) {
    ConnectionSlots slots(2);
    auto speaking = slots.acquire(0ms);
    speaking->spoke();
    auto fresh = slots.acquire(0ms);
    EXPECT_FALSE(slots.acquire(10ms));
    EXPECT_FALSE(recalledWithin(*fresh, 0ms));
    fresh->spoke();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(slots.acquire(20s));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
    EXPECT_FALSE(recalledWithin(*speaking, 0ms));
    EXPECT_FALSE(recalledWithin(*fresh, 0ms));

    auto newcomer = std::async(std::launch::async, [&] { return slots.acquire(20s); });
    std::this_thread::sleep_for(20ms);  // waiting by now, on all but the busiest machine
    speaking.reset();
    EXPECT_TRUE(newcomer.get());
}

// The slot a recalled holder gives up goes to the newcomer that recalled it, not to one that
// comes later and finds it free.
TEST(ConnectionSlots, AGivenUpSlotIsPromisedToTheNewcomerThatRecalledIt) {
    ConnectionSlots slots(1);
    auto holder = slots.acquire(0ms);
    std::this_thread::sleep_for(100ms);
    auto newcomer = std::async(std::launch::async, [&] { return slots.acquire(2s); });
    ASSERT_TRUE(recalledWithin(*holder, 1s));
    holder.reset();
    EXPECT_FALSE(slots.acquire(0ms));
    const auto taken = newcomer.get();
    EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace lumesca::share_server
