#include "platform/mfc/thread.h"

#include <mutex>
#include <new>


namespace quillet::mfc {

// The thread's way back to its thread object. The object can go (deleted by its owner
// after a wait that timed out) while the thread still runs; it then cuts the link, so
// the thread never looks at a deleted object when its procedure returns.
struct ThreadLink {
    std::mutex mutex;
    CWinThread* owner = nullptr;
};

// What the new thread starts with: the procedure, its parameter and its link, which
// the thread owns from its first instruction on.
struct ThreadStart {
    AFX_THREADPROC pfnThreadProc;
    LPVOID pParam;
    std::shared_ptr<ThreadLink> link;
};

DWORD WINAPI ThreadEntry(LPVOID pStart)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(pStart));
    DWORD exitCode = start->pfnThreadProc(start->pParam);
    CWinThread* doomed = nullptr;
    {
        std::lock_guard<std::mutex> lock(start->link->mutex);
        if (start->link->owner && start->link->owner->m_bAutoDelete) {
            doomed = start->link->owner;
            start->link->owner = nullptr;
        }
    }
    delete doomed;
    return exitCode;
}

}  // namespace quillet::mfc

CWinThread::CWinThread() = default;

CWinThread::~CWinThread()
{
    if (m_link) {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        if (m_link->owner == this)
            m_link->owner = nullptr;
    }
    if (m_hThread)
        CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT nStackSize, DWORD dwCreateFlags,
                           LPVOID)
{
    if (!pfnThreadProc)
        return nullptr;
    auto* thread = new (std::nothrow) CWinThread;
    auto link = std::shared_ptr<quillet::mfc::ThreadLink>(new (std::nothrow) quillet::mfc::ThreadLink);
    if (!thread || !link) {
        delete thread;
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    link->owner = thread;
    thread->m_link = link;
    auto* start = new (std::nothrow) quillet::mfc::ThreadStart{pfnThreadProc, pParam, link};
    if (!start) {
        delete thread;
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // Always started suspended, so the procedure never sees the object half filled in;
    // it runs at once unless the caller asked for a suspended start.
    DWORD id = 0;
    HANDLE handle = ::CreateThread(nullptr, nStackSize, &quillet::mfc::ThreadEntry, start, CREATE_SUSPENDED, &id);
    if (!handle) {
        delete start;
        delete thread;
        return nullptr;
    }
    thread->m_hThread = handle;
    thread->m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return thread;
}
