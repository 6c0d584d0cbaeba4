/*
 * Implements events as a flag under a mutex, with a condition variable for the waiters. SetEvent
 * and ResetEvent turn the handle into its object through AsEvent, which sets the last error when
 * that fails. Set raises the flag and wakes; for an auto-reset event the successful wait lowers it
 * again.
 */
#include "platform/kernel/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/kernel/handle_p.h"
#include "platform/kernel/wait_p.h"

namespace {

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
            // Changing the flag under the mutex keeps a waiter from missing the wake between
            // testing the flag and going to sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
        }
        // An auto-reset event lets one waiter through; the others would find it clear.
        if (m_manualReset)
            m_changed.notify_all();
        else
            m_changed.notify_one();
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
