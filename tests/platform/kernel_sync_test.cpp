/*
 * Exercises CreateEventW, SetEvent, ResetEvent and WaitForSingleObject on manual-reset and
 * auto-reset events, first from one thread and then with several. A zero time-out turns a wait
 * into a probe of the state, but on an auto-reset event a successful probe also consumes the
 * signal, so the order of the waits matters. The threaded tests share their events with the
 * threads by reference and join them before closing the handles.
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

struct EventCase {
    const char* name;
    BOOL manualReset;
    BOOL initialState;
    bool signalledAtStart;
    // True for the manual-reset rows only: a wait that succeeds leaves such an event set, whereas
    // it clears an auto-reset one.
    bool stillSignalledAfterWait;
};

class EventStateTest : public testing::TestWithParam<EventCase> {};

TEST_P(EventStateTest, WaitsAndResetsAsTheKindSays)
{
    const EventCase& c = GetParam();
    HANDLE event = CreateEventW(nullptr, c.manualReset, c.initialState, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.signalledAtStart ? WAIT_OBJECT_0 : WAIT_TIMEOUT);

    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The wait just above may have taken the signal. AutoClear therefore times out here, while
    // ManualClear still reports WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.stillSignalledAfterWait ? WAIT_OBJECT_0 : WAIT_TIMEOUT);

    ASSERT_TRUE(SetEvent(event));
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}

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
    // The start is taken before the wait and the clock is steady, so neither scheduling delay nor
    // a change of the wall clock can make this fail.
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
    // Some threads may not have reached their wait yet. A manual-reset event stays set, so
    // latecomers pass as well and the count still reaches 4.
    SetEvent(event);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 4);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST(EventThreadedTest, AutoResetSetReleasesOneWaiterPerSet)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
                ++released;
                // Signalled after the increment, so whoever sees done also sees the new count.
                SetEvent(done);
            }
        });
    for (int set = 1; set <= 3; ++set) {
        SetEvent(event);
        // Each round waits for its waiter before setting the event again, because two sets without
        // a wait between them would merge into one signal and leave a waiter blocked.
        ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(released.load(), set);
    }
    for (auto& t : waiters)
        t.join();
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
    EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

}  // namespace
