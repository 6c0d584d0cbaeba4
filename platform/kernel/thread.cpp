/*
 * Runs start routines on detached pthreads and puts a waitable kernel object over each thread.
 * CreateThread builds one shared state, gives a reference to the handle object and another to
 * ThreadMain, and returns once the new thread has stored its id there. ThreadMain then holds until
 * ResumeThread brings the suspend count to zero or the handle is closed, runs the body if it was
 * resumed, and marks the end, which Wait looks for. The state's mutex guards these steps and its
 * one condition announces them.
 */
#include "platform/kernel/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/kernel/handle_p.h"
#include "platform/kernel/wait_p.h"

namespace {

// What the thread and its handle share. The handle may be closed while the thread runs
// (an auto-deleting thread object closes it from the thread itself), so neither side
// owns it alone.
struct ThreadState {
    std::mutex mutex;
    // Announces the id, the resume or abandonment, and the end alike. Waiters with different
    // predicates share it, so it takes notify_all: waking a single one could pick a waiter whose
    // predicate is still false.
    std::condition_variable changed;
    std::function<DWORD()> body;
    DWORD suspendCount = 0;
    bool abandoned = false;  // the handle was closed before the thread was ever resumed
    bool ended = false;
    DWORD threadId = 0;
    DWORD exitCode = 0;
};

class ThreadObject final : public quillet::kernel::KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

    ~ThreadObject() override
    {
        // A thread nobody can resume any more would wait for good: let it end unrun.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->suspendCount > 0) {
            m_state->abandoned = true;
            m_state->changed.notify_all();
        }
    }

    DWORD Wait(DWORD milliseconds) override
    {
        // The local copy keeps the mutex and the condition alive if this object is destroyed while
        // the call sleeps.
        std::shared_ptr<ThreadState> state = m_state;
        std::unique_lock<std::mutex> lock(state->mutex);
        bool ended = quillet::kernel::WaitFor(state->changed, lock, milliseconds, [&] { return state->ended; });
        return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    DWORD Resume()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        DWORD before = m_state->suspendCount;
        // A count already at zero stays there instead of wrapping. For a thread created suspended
        // the first call returns 1 and lets it run; a second returns 0 and changes nothing.
        if (before > 0 && --m_state->suspendCount == 0)
            m_state->changed.notify_all();
        return before;
    }

private:
    std::shared_ptr<ThreadState> m_state;
};

thread_local DWORD t_threadId = 0;

DWORD KernelThreadId() { return static_cast<DWORD>(::gettid()); }

void* ThreadMain(void* arg)
{
    // The start reference: the thread's own share of the state.
    std::shared_ptr<ThreadState> state(std::move(*static_cast<std::shared_ptr<ThreadState>*>(arg)));
    delete static_cast<std::shared_ptr<ThreadState>*>(arg);
    t_threadId = KernelThreadId();

    std::function<DWORD()> body;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->threadId = t_threadId;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->suspendCount == 0 || state->abandoned; });
        // An abandoned thread still has a count above zero, so its body is not taken and it ends
        // with exit code 0.
        if (state->suspendCount == 0)
            body = std::move(state->body);
        state->body = nullptr;
    }

    // Runs without the mutex, so the handle can be waited on or closed meanwhile.
    DWORD exitCode = body ? body() : 0;
    body = nullptr;  // whatever the procedure's closure holds goes before the end is signalled

    std::lock_guard<std::mutex> lock(state->mutex);
    state->exitCode = exitCode;
    state->ended = true;
    state->changed.notify_all();
    return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    state->body = [lpStartAddress, lpParameter] { return lpStartAddress(lpParameter); };
    state->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    const SIZE_T stackSize = dwStackSize;
    DWORD* threadId = lpThreadId;

    auto* object = new (std::nothrow) ThreadObject(state);
    auto* startRef = new (std::nothrow) std::shared_ptr<ThreadState>(state);
    if (!object || !startRef) {
        delete startRef;
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
    pthread_t thread;
    // On success startRef belongs to ThreadMain, which deletes it; on failure it is still owned
    // here.
    int err = pthread_create(&thread, &attr, ThreadMain, startRef);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete startRef;
        {
            // The thread never existed: nothing to abandon.
            std::lock_guard<std::mutex> lock(state->mutex);
            state->suspendCount = 0;
        }
        // The destructor locks the state's mutex itself, so the block above has to release it
        // first.
        delete object;
        quillet::kernel::SetLastErrorFromErrno(err);
        return nullptr;
    }

    // The id is the kernel's, known once the thread runs; it announces it at once.
    std::unique_lock<std::mutex> lock(state->mutex);
    // A thread created suspended also stores its id before it waits to be resumed, so this wait
    // ends for it too.
    state->changed.wait(lock, [&] { return state->threadId != 0; });
    if (threadId)
        *threadId = state->threadId;
    return quillet::kernel::ToHandle(object);
}

DWORD ResumeThread(HANDLE hThread)
{
    auto* thread = quillet::kernel::As<ThreadObject>(hThread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    return thread->Resume();
}

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = KernelThreadId();
    return t_threadId;
}

DWORD GetTickCount()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so an unsigned difference stays right across one wrap: from
    // 4294967290 to 5 is 11 milliseconds.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
