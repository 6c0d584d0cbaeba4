#include "platform/kernel/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel/handle_p.h"
#include "platform/kernel/wait_p.h"

namespace {

// A wait on several events sleeps on this one condition: every Set bumps the count
// under its lock, so a Set between a waiter's look at its events and its sleep still
// wakes it.
std::mutex g_anyMutex;
std::condition_variable g_anySet;
unsigned long g_sets = 0;

class EventObject final : public quillet::kernel::KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!quillet::kernel::WaitFor(m_changed, lock, milliseconds, [this] { return m_signalled; }))
            return WAIT_TIMEOUT;
        // Cleared under the same lock that saw it set, so two waiters cannot both take one signal.
        // The flag does not count: two sets before a wait let one waiter through.
        if (!m_manualReset)
            m_signalled = false;
        return WAIT_OBJECT_0;
    }

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
        }
        // An auto-reset event lets one waiter through; the others would find it clear.
        if (m_manualReset)
            m_changed.notify_all();
        else
            m_changed.notify_one();
        {
            std::lock_guard<std::mutex> lock(g_anyMutex);
            ++g_sets;
        }
        g_anySet.notify_all();
    }

    // Takes the signal if there is one, as a wait that does not wait.
    bool TryTake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signalled)
            return false;
        if (!m_manualReset)
            m_signalled = false;
        return true;
    }

    // Wakes nobody, since waiters only look for a raised flag.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
    }

private:
    const bool m_manualReset;
    bool m_signalled;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

EventObject* AsEvent(HANDLE h)
{
    EventObject* event = quillet::kernel::As<EventObject>(h);
    if (!event)
        SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

}  // namespace

HANDLE CreateEventW(LPVOID, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    // Named events are shared between processes on the platform; nothing here needs
    // that, so a name is refused rather than silently ignored.
    if (lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto* event = new (std::nothrow) EventObject(bManualReset != FALSE, bInitialState != FALSE);
    if (!event) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return quillet::kernel::ToHandle(event);
}

BOOL SetEvent(HANDLE hEvent)
{
    EventObject* event = AsEvent(hEvent);
    if (!event)
        return FALSE;
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    EventObject* event = AsEvent(hEvent);
    if (!event)
        return FALSE;
    event->Reset();
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || !lpHandles || bWaitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<EventObject*> events;
    for (DWORD i = 0; i < nCount; ++i) {
        EventObject* event = AsEvent(lpHandles[i]);
        if (!event)
            return WAIT_FAILED;
        events.push_back(event);
    }
    DWORD which = WAIT_TIMEOUT;
    auto anySignalled = [&] {
        for (DWORD i = 0; i < nCount; ++i)
            if (events[i]->TryTake()) {
                which = WAIT_OBJECT_0 + i;
                return true;
            }
        return false;
    };
    std::unique_lock<std::mutex> lock(g_anyMutex);
    quillet::kernel::WaitFor(g_anySet, lock, dwMilliseconds, anySignalled);
    return which;
}
