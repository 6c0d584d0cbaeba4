// The job queue: paths go in on the user-interface thread and come out one at a time
// on the hash worker, in arrival order.
#include "pipeline/job_queue.h"

#include <cstring>

#include "app/quillet_dlg.h"
#include "platform/win32.h"

// All or nothing: when memory runs out half-way, the paths of this drop already
// appended are taken off again, so the queue holds what it held before.
void CQuilletDlg::QueuePaths(const std::vector<CString>& paths)
{
    {
        CSingleLock lock(&m_queueLock, TRUE);
        const size_t sizeBefore = m_pathQueue.size();
        try {
            for (const CString& path : paths)
                m_pathQueue.push_back(path);
        } catch (...) {
            m_pathQueue.erase(m_pathQueue.begin() + static_cast<std::ptrdiff_t>(sizeBefore), m_pathQueue.end());
            throw;
        }
    }
    // Set after the lock is released; the worker resets the event only when it finds
    // the queue empty under the lock, so a path is never left waiting with it clear.
    if (!paths.empty())
        ::SetEvent(m_hWorkEvent);
}

BOOL CQuilletDlg::TakePath(CString& path)
{
    CSingleLock lock(&m_queueLock, TRUE);
    if (m_pathQueue.empty()) {
        ::ResetEvent(m_hWorkEvent);
        return FALSE;
    }
    path = m_pathQueue.front();
    m_pathQueue.pop_front();
    return TRUE;
}

// The record has the platform's drop layout: the header, the path with its NUL in
// UTF-16, and an empty string that ends the list.
BOOL SendPathAsDrop(LPCTSTR path, HWND hWnd)
{
    const size_t n = static_cast<size_t>(::lstrlenW(path));
    const SIZE_T cb = sizeof(DROPFILES) + sizeof(WCHAR) * (n + 2);
    HGLOBAL hDrop = ::GlobalAlloc(GHND, cb);
    if (hDrop == nullptr)
        return FALSE;
    auto* pDrop = static_cast<DROPFILES*>(::GlobalLock(hDrop));
    if (pDrop == nullptr) {
        ::GlobalFree(hDrop);
        return FALSE;
    }
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    if (n != 0)  // the NUL and the list's end are there already: the block is zeroed
        std::memcpy(reinterpret_cast<BYTE*>(pDrop) + sizeof(DROPFILES), path, sizeof(WCHAR) * n);
    ::GlobalUnlock(hDrop);

    // A message to a window that is gone returns at once without running a handler,
    // and nobody else would release the record.
    if (!::IsWindow(hWnd)) {
        ::GlobalFree(hDrop);
        return FALSE;
    }
    ::SendMessageW(hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
    return TRUE;
}
