/*
 * Checks events through creating, setting, resetting and waiting, first on one thread and then
 * across several. The difference that runs through the tests is that a manual-reset event stays
 * set until it is reset, while a successful wait on an auto-reset event clears it. Waits with a
 * time-out of 0 serve as polls of the state, and on an auto-reset event such a poll also takes the
 * signal. Threaded tests join their threads before closing the handles these use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

// One kind of event with its starting state. The last field says whether a second wait still
// succeeds after a first one has, which is what separates manual from auto reset.
struct EventCase {
    const char* name;
    BOOL manualReset;
    BOOL initialState;
    bool signalledAtStart;
    bool stillSignalledAfterWait;
};

class EventStateTest : public testing::TestWithParam<EventCase> {};

TEST_P(EventStateTest, WaitsAndResetsAsTheKindSays)
{
    const EventCase& c = GetParam();
    HANDLE event = CreateEventW(nullptr, c.manualReset, c.initialState, nullptr);
    ASSERT_NE(event, nullptr);
    // For an event that starts set and resets itself, this poll already takes the signal, so the
    // next step has to set it again.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.signalledAtStart ? WAIT_OBJECT_0 : WAIT_TIMEOUT);

    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The first wait succeeds for both kinds; only this second one tells them apart.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.stillSignalledAfterWait ? WAIT_OBJECT_0 : WAIT_TIMEOUT);

    ASSERT_TRUE(SetEvent(event));
    // No wait comes between the set and the reset, so the time-out below is due to the reset even
    // for an auto-reset event.
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}

// The name of each case becomes part of the test's name, where only letters, digits and
// underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Kinds, EventStateTest,
                         testing::Values(EventCase{"ManualClear", TRUE, FALSE, false, true},
                                         EventCase{"ManualSet", TRUE, TRUE, true, true},
                                         EventCase{"AutoClear", FALSE, FALSE, false, false},
                                         EventCase{"AutoSet", FALSE, TRUE, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventTest, WaitOnAClearEventLastsAtLeastItsTimeOut)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
    // Only the lower bound is checked, because a busy machine may wake the thread late. The steady
    // clock keeps adjustments of the system time out of the measurement.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
    CloseHandle(event);
}

TEST(EventTest, NamedEventsAndForeignHandlesAreRefused)
{
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"shared"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ResetEvent(INVALID_HANDLE_VALUE));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

// Threaded: a set from another thread releases waiters that wait without a time-out.
TEST(EventThreadedTest, ManualResetSetReleasesEveryWaiter)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++released;
        });
    // Some threads may not have reached their wait yet. That does not matter, because the event
    // stays set and lets late ones through as well. A waiter that was missed would hang the join.
    SetEvent(event);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 4);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

// Three waiters share one auto-reset event, and a second event reports back each release, so the
// count can be checked after each set.
TEST(EventThreadedTest, AutoResetSetReleasesOneWaiterPerSet)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
                // Counted before the report is sent, so the main thread sees the new count once
                // its wait on the second event returns.
                ++released;
                SetEvent(done);
            }
        });
    for (int set = 1; set <= 3; ++set) {
        SetEvent(event);
        // The next set must wait for this report. Setting an event that is already set adds
        // nothing, so two quick sets could release a single waiter and leave another blocked
        // forever.
        ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(released.load(), set);
    }
    for (auto& t : waiters)
        t.join();
    // Three sets were taken by three waiters, so no signal may be left over.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(done);
    CloseHandle(event);
}

TEST(EventThreadedTest, TimedWaitEndsEarlyWhenTheEventIsSet)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(event);
    });
    // The long time-out only bounds the test if the wake-up is missed; the set comes after about
    // 20 ms.
    EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
    // Joined before the handle is closed, so the other thread is finished with it.
    setter.join();
    CloseHandle(event);
}

// Several events at once: the first signalled one by its index, an auto-reset one taken
// by the wait as a single wait takes it, the time-out, and a handle that is no event.
TEST(EventTest, WaitForMultipleObjectsAnswersTheFirstSignalledEvent)
{
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The order matters: results are WAIT_OBJECT_0 plus the index, here 0 for the manual-reset
    // event and 1 for the auto-reset one.
    HANDLE both[2] = {manual, automatic};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    const auto start = Clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 30), WAIT_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

    SetEvent(automatic);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT) << "the wait took the auto-reset signal";
    SetEvent(manual);
    SetEvent(automatic);
    // Both are set, and the lower index is answered. Only the answered event may be consumed,
    // which the single wait on the other one confirms below.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "the first signalled one";
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0) << "the one after it kept its signal";

    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED) << "waiting for all is not offered";
    HANDLE withNull[2] = {manual, nullptr};
    // The event at index 0 is still set here, so the null handle after it must fail the call even
    // though a signalled event comes first.
    EXPECT_EQ(WaitForMultipleObjects(2, withNull, FALSE, 0), WAIT_FAILED);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(EventThreadedTest, WaitForMultipleObjectsWakesOnAnyOfThemFromAnotherThread)
{
    // Each position is tried in turn, so both the manual-reset event at index 0 and the auto-reset
    // one at index 1 have to wake the wait and be named by it.
    for (int which = 0; which < 2; ++which) {
        HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
        std::thread setter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SetEvent(events[which]);
        });
        EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 60000), WAIT_OBJECT_0 + static_cast<DWORD>(which));
        setter.join();
        CloseHandle(events[0]);
        CloseHandle(events[1]);
    }
}

}  // namespace
