// The ring between two stages: every slot passed on in order and seen whole by the other thread,
// and no side left asleep, whichever side runs ahead, however the ring is sized, through the
// waits for the rest to be emptied, the last slot, a stop and waits with a deadline.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "io/HandOff.h"

namespace {

// A lost wake-up leaves both threads asleep for good; the case then fails instead of hanging,
// after far longer than any case takes on a loaded machine.
template <typename TBody>
void WithinHalfAMinute(TBody body) {
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "a side of the hand-over was never woken";
        std::_Exit(1);
    }
    done.get();
}

// A pause every so often, so that now one side runs ahead and sleeps, now the other.
void Pause(std::uint32_t& state, std::uint32_t every) {
    state = state * 1103515245 + 12345;
    if ((state >> 16) % every == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

struct TPace {
    const char* Name;
    std::uint32_t FillerPauses;  // one call in this many pauses; 0: never
    std::uint32_t EmptierPauses;
};

const TPace kPaces[] = {
    {"both at full speed", 0, 0},
    {"a slow filler", 3, 0},
    {"a slow emptier", 0, 3},
    {"both pausing", 7, 5},
};

// Passes `count` numbers through a ring of `slots`; the filler waits for the ring to be idle
// every `idleEvery` slots and ends with its last slot marked as such, as the reading stage does.
void PassNumbers(std::size_t slots, int count, int idleEvery, const TPace& pace) {
    THandOff handOff(slots);
    std::vector<int> ring(slots, -1);
    std::thread emptier([&] {
        std::uint32_t state = 7;
        for (int expected = 0; expected < count; ++expected) {
            std::size_t slot = 0;
            ASSERT_TRUE(handOff.AwaitFilled(slot));
            ASSERT_EQ(ring[slot], expected);
            ring[slot] = -1;
            handOff.Emptied();
            if (pace.EmptierPauses != 0) Pause(state, pace.EmptierPauses);
        }
    });
    std::uint32_t state = 3;
    for (int number = 0; number < count; ++number) {
        std::size_t slot = 0;
        ASSERT_TRUE(handOff.AwaitEmpty(slot));
        ASSERT_EQ(ring[slot], -1);
        ring[slot] = number;
        handOff.Filled(number == count - 1);
        if (idleEvery != 0 && number % idleEvery == idleEvery - 1) {
            handOff.AwaitIdle();
            ASSERT_TRUE(handOff.Idle());
        }
        if (pace.FillerPauses != 0) Pause(state, pace.FillerPauses);
    }
    emptier.join();
    EXPECT_TRUE(handOff.Idle());
    EXPECT_FALSE(handOff.Stopped());
}

TEST(HandOffTest, PassesEverySlotInOrderAndWakesTheOtherSide) {
    for (const TPace& pace : kPaces) {
        for (const std::size_t slots : {1U, 2U, 3U, 4U, 8U}) {
            // Waits for idleness after a number of slots below, at and above the ring's half,
            // and never; the counts end with fewer slots than half the ring after the last wait.
            for (const int idleEvery : {0, 1, 3, 5, 13}) {
                SCOPED_TRACE(std::string(pace.Name) + ", " + std::to_string(slots) +
                             " slots, idle every " + std::to_string(idleEvery));
                WithinHalfAMinute([&] { PassNumbers(slots, 2001, idleEvery, pace); });
            }
        }
    }
}

// The last slot reaches the emptying side even when it is alone in a large ring.
TEST(HandOffTest, TheLastSlotWakesTheEmptyingSide) {
    for (const int count : {1, 2, 3, 5}) {
        SCOPED_TRACE(count);
        WithinHalfAMinute([&] {
            THandOff handOff(8);
            std::atomic<int> taken = 0;
            std::thread emptier([&] {
                std::size_t slot = 0;
                while (taken < count && handOff.AwaitFilled(slot)) {
                    ++taken;
                    handOff.Emptied();
                }
            });
            // Long enough that the emptying side is asleep before the slots come.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int number = 0; number < count; ++number) {
                std::size_t slot = 0;
                ASSERT_TRUE(handOff.AwaitEmpty(slot));
                handOff.Filled(number == count - 1);
            }
            emptier.join();
            EXPECT_EQ(taken, count);
        });
    }
}

// A stop wakes either side wherever it sleeps: the emptying side on an empty ring, the filling
// side on a full one. Slots filled before the stop are still handed out.
TEST(HandOffTest, AStopWakesEitherSide) {
    WithinHalfAMinute([] {
        THandOff handOff(4);
        std::thread emptier([&] {
            std::size_t slot = 0;
            EXPECT_FALSE(handOff.AwaitFilled(slot));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        handOff.Stop();
        emptier.join();
        EXPECT_TRUE(handOff.Stopped());
    });
    WithinHalfAMinute([] {
        THandOff handOff(2);
        std::size_t slot = 0;
        for (int filled = 0; filled < 2; ++filled) {
            ASSERT_TRUE(handOff.AwaitEmpty(slot));
            handOff.Filled();
        }
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            handOff.Stop();
        });
        EXPECT_FALSE(handOff.AwaitEmpty(slot));
        stopper.join();
        // What was filled before the stop is still there to be emptied, then nothing.
        ASSERT_TRUE(handOff.AwaitFilled(slot));
        EXPECT_EQ(slot, 0U);
        handOff.Emptied();
        ASSERT_TRUE(handOff.AwaitFilled(slot));
        EXPECT_EQ(slot, 1U);
        handOff.Emptied();
        EXPECT_FALSE(handOff.AwaitFilled(slot));
    });
}

// A wait with a deadline ends at the deadline on an empty ring, takes what is filled at once,
// and tells the end of a stopped ring from a late slot.
TEST(HandOffTest, AWaitWithADeadlineEndsThenOrWithTheSlot) {
    WithinHalfAMinute([] {
        THandOff handOff(2);
        std::size_t slot = 9;
        bool late = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        EXPECT_FALSE(handOff.AwaitFilled(slot, deadline, late));
        EXPECT_TRUE(late);
        EXPECT_GE(std::chrono::steady_clock::now(), deadline);
        ASSERT_TRUE(handOff.AwaitEmpty(slot));
        handOff.Filled();
        slot = 9;
        EXPECT_TRUE(handOff.AwaitFilled(slot, std::chrono::steady_clock::now(), late));
        EXPECT_FALSE(late);
        EXPECT_EQ(slot, 0U);
        handOff.Emptied();
        // Filled, then stopped, as a run ends: the slot first, then the end, neither late.
        ASSERT_TRUE(handOff.AwaitEmpty(slot));
        handOff.Filled();
        handOff.Stop();
        EXPECT_TRUE(handOff.AwaitFilled(slot, std::chrono::steady_clock::now(), late));
        EXPECT_FALSE(late);
        EXPECT_EQ(slot, 1U);
        handOff.Emptied();
        EXPECT_FALSE(handOff.AwaitFilled(slot, std::chrono::steady_clock::now(), late));
        EXPECT_FALSE(late);
    });
}

// The emptying side waits a millisecond or not at all and looks again when it was late, as
// Python's reader looks at the interpreter's signals between waits; the filling side ends with a
// stop instead of a last slot. Every number arrives in order, and then the end.
void PassNumbersWithDeadlines(std::size_t slots, int count, const TPace& pace) {
    THandOff handOff(slots);
    std::vector<int> ring(slots, -1);
    std::thread emptier([&] {
        std::uint32_t state = 7;
        for (int expected = 0; expected < count;) {
            std::size_t slot = 0;
            bool late = false;
            state = state * 1103515245 + 12345;
            const auto patience = std::chrono::milliseconds((state >> 16) % 2);
            if (!handOff.AwaitFilled(slot, std::chrono::steady_clock::now() + patience, late)) {
                ASSERT_TRUE(late) << "ended before " << expected;
                continue;
            }
            ASSERT_EQ(ring[slot], expected);
            ring[slot] = -1;
            handOff.Emptied();
            ++expected;
            if (pace.EmptierPauses != 0) Pause(state, pace.EmptierPauses);
        }
        std::size_t slot = 0;
        bool late = true;
        while (late)
            EXPECT_FALSE(handOff.AwaitFilled(slot, std::chrono::steady_clock::now(), late));
    });
    std::uint32_t state = 3;
    for (int number = 0; number < count; ++number) {
        std::size_t slot = 0;
        ASSERT_TRUE(handOff.AwaitEmpty(slot));
        ASSERT_EQ(ring[slot], -1);
        ring[slot] = number;
        handOff.Filled();
        if (pace.FillerPauses != 0) Pause(state, pace.FillerPauses);
    }
    handOff.Stop();
    emptier.join();
    EXPECT_TRUE(handOff.Idle());
}

TEST(HandOffTest, AWaitWithADeadlineMissesNoSlot) {
    for (const TPace& pace : kPaces) {
        for (const std::size_t slots : {1U, 2U, 3U, 8U}) {
            SCOPED_TRACE(std::string(pace.Name) + ", " + std::to_string(slots) + " slots");
            WithinHalfAMinute([&] { PassNumbersWithDeadlines(slots, 2001, pace); });
        }
    }
}

}  // namespace
