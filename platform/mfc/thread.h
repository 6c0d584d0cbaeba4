// The framework's thread object and its start function.
#pragma once

#include <memory>

#include "platform/win32.h"

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread;

// Starts pfnThreadProc(pParam) on a new thread and returns its thread object, or null
// when no thread could be started. With CREATE_SUSPENDED in dwCreateFlags the procedure
// does not run until ResumeThread. The priority and security attributes are accepted
// and not used (see platform/kernel/thread.h); a nonzero stack size is honoured.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPVOID lpSecurityAttrs = nullptr);

namespace quillet::mfc {
struct ThreadLink;
}

class CWinThread {
public:
    CWinThread();
    // Closes the thread handle; the thread itself runs on. Deleting the object while its
    // thread runs is safe when m_bAutoDelete is FALSE: the thread no longer looks at it.
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // ::ResumeThread on m_hThread: the suspend count before the call, 0xFFFFFFFF on failure.
    DWORD ResumeThread();

    // Valid and waitable (signalled once the thread has ended) while this object exists.
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // TRUE: the object deletes itself when the procedure returns.
    BOOL m_bAutoDelete = TRUE;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPVOID);
    std::shared_ptr<quillet::mfc::ThreadLink> m_link;
};
