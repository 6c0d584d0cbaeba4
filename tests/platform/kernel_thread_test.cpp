#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/sync.h"
#include "platform/mfc/thread.h"

namespace {

struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> threadId{0};
    HANDLE release = nullptr;  // when set, the procedure waits for it before it returns
};

UINT ProbeProc(LPVOID param)
{
    auto* probe = static_cast<Probe*>(param);
    HANDLE release = probe->release;
    probe->threadId = GetCurrentThreadId();
    if (release)
        WaitForSingleObject(release, INFINITE);
    probe->ran = true;  // the procedure's last touch of the probe
    return 0;
}

// For threads the test lets go of: only objects that outlive every thread.
std::atomic<bool> g_go{false};
std::atomic<bool> g_returning{false};

UINT HeldProc(LPVOID)
{
    while (!g_go.load())
        Sleep(1);
    g_returning = true;
    return 0;
}

TEST(WinThreadTest, SuspendedThreadRunsOnlyOnceResumed)
{
    Probe probe;
    CWinThread* thread = AfxBeginThread(ProbeProc, &probe, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    ASSERT_NE(thread->m_hThread, nullptr);
    EXPECT_NE(thread->m_nThreadID, 0u);

    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran.load());

    EXPECT_EQ(ResumeThread(thread->m_hThread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran.load());
    EXPECT_EQ(probe.threadId.load(), thread->m_nThreadID);
    EXPECT_NE(probe.threadId.load(), GetCurrentThreadId());
    // The handle stays waitable, and signalled, as long as the object exists.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(thread->ResumeThread(), 0u);
    delete thread;
}

TEST(WinThreadTest, TimedWaitOnARunningThreadTimesOut)
{
    Probe probe;
    probe.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CWinThread* thread = AfxBeginThread(ProbeProc, &probe, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();

    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 50), WAIT_TIMEOUT);
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran.load());
    delete thread;
    CloseHandle(probe.release);
}

TEST(WinThreadTest, ThreadStartedWithoutFlagsRunsAtOnce)
{
    Probe probe;
    probe.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CWinThread* thread = AfxBeginThread(ProbeProc, &probe);
    ASSERT_NE(thread, nullptr);
    // The procedure is held at its end, so the object cannot delete itself meanwhile.
    thread->m_bAutoDelete = FALSE;
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran.load());
    delete thread;
    CloseHandle(probe.release);
}

// The owner gives up on a thread that is still running and deletes its object (the
// window's stop after its wait timed out): the thread must not touch the object when
// its procedure returns. AddressSanitizer sees it if it does.
TEST(WinThreadTest, ObjectDeletedWhileItsThreadRunsIsLeftAlone)
{
    g_go = false;
    g_returning = false;
    CWinThread* thread = AfxBeginThread(HeldProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 20), WAIT_TIMEOUT);
    delete thread;
    g_go = true;
    while (!g_returning.load())
        Sleep(1);
    Sleep(50);  // let the thread run past the end of its procedure
}

TEST(WinThreadTest, AutoDeletingThreadRunsItsProcedure)
{
    g_go = true;
    g_returning = false;
    CWinThread* thread = AfxBeginThread(HeldProc, nullptr);
    ASSERT_NE(thread, nullptr);
    while (!g_returning.load())
        Sleep(1);
    Sleep(50);  // the object deletes itself; nothing of it may be used here any more
}

TEST(WinThreadTest, ResumeThreadOnSomethingElseFails)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
    EXPECT_EQ(ResumeThread(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

TEST(KernelThreadTest, SleepLastsAtLeastItsTime)
{
    auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

// A non-atomic counter under the lock from several threads: any lapse in mutual
// exclusion loses increments (and ThreadSanitizer reports the race).
TEST(CriticalSectionTest, GuardsACounterUnderContention)
{
    CCriticalSection cs;
    long counter = 0;
    constexpr int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                CSingleLock lock(&cs, TRUE);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}

TEST(CriticalSectionTest, IsRecursiveAndFreedOnlyByTheLastUnlock)
{
    CCriticalSection cs;
    std::atomic<bool> otherHasIt{false};
    std::thread other;
    {
        CSingleLock outer(&cs, TRUE);
        {
            CSingleLock inner(&cs, TRUE);  // the same thread again: no deadlock
            EXPECT_TRUE(inner.IsLocked());
        }
        other = std::thread([&] {
            CSingleLock lock(&cs, TRUE);
            otherHasIt = true;
        });
        Sleep(30);
        EXPECT_FALSE(otherHasIt.load()) << "the outer guard still holds the lock";
    }
    other.join();
    EXPECT_TRUE(otherHasIt.load());
}

TEST(CriticalSectionTest, GuardUnlockedEarlyDoesNotUnlockAgain)
{
    CCriticalSection cs;
    std::atomic<bool> held{false}, release{false};
    std::thread other;
    {
        CSingleLock lock(&cs);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
        // Another thread holds it while the guard ends: the guard must leave it alone
        // (ThreadSanitizer reports an unlock by a thread that does not hold it).
        other = std::thread([&] {
            CSingleLock theirs(&cs, TRUE);
            held = true;
            while (!release.load())
                Sleep(1);
        });
        while (!held.load())
            Sleep(1);
    }
    release = true;
    other.join();
    EXPECT_TRUE(cs.Lock());
    EXPECT_TRUE(cs.Unlock());
}

}  // namespace
