// The hash worker: one thread that drains the job queue, expands a folder to the
// files directly inside it, and hashes each file while its path shows in the path line.
#include "app/quillet_dlg.h"
#include "digest/long_path.h"
#include "digest/md5_gui_progress.h"
#include "digest/md5file.h"
#include "platform/win32.h"
#include "platform/mfc/filefind.h"

namespace {

// The folder test PathIsDirectoryW makes, on the form of the path the system takes at
// any length: the shell's path functions are not made for the long form, and the
// attributes are what it reads.
BOOL IsFolder(LPCWSTR path)
{
    const DWORD attributes = ::GetFileAttributesW(LongPathForm(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// When an event or the thread cannot be had, there is no worker at all: drops are
// still queued, nothing is hashed, and every handle stays null so that the
// destructor has nothing to stop.
void CQuilletDlg::StartWorker()
{
    m_workerHandles.hWndDlg = m_hWnd;
    m_workerHandles.hWndProgress = m_progress.m_hWnd;

    m_hWorkEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_hWorkEvent != nullptr && m_hStopEvent != nullptr) {
        // A worker waiting for the box to take its lines ends that wait on a stop.
        m_edtResult.SetStopEvent(m_hStopEvent);
        m_pWorker = AfxBeginThread(HashThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
        if (m_pWorker != nullptr) {
            // The window owns the thread object and waits on its handle when it stops
            // the worker, so the object must outlive the thread.
            m_pWorker->m_bAutoDelete = FALSE;
            ::ResumeThread(m_pWorker->m_hThread);
            return;
        }
        m_edtResult.SetStopEvent(nullptr);
    }
    if (m_hWorkEvent != nullptr)
        ::CloseHandle(m_hWorkEvent);
    if (m_hStopEvent != nullptr)
        ::CloseHandle(m_hStopEvent);
    m_hWorkEvent = nullptr;
    m_hStopEvent = nullptr;
}

// Runs when the window and its controls are gone. The stop flag is set too, so a file
// or a folder in progress ends at its next check instead of running to its end. A
// worker that has not ended within the second is inside a read that does not come back
// (a share that stopped answering); it would go on using the members destroyed right
// after this, so the process ends here instead and takes it along, as the platform's
// process end does. Nothing is written, so nothing is lost, and the exit status is the
// usual 0. Meanwhile the worker cannot block on this thread: its messages go to
// destroyed windows and return at once, and the result box, gone, takes no more lines
// and lets a worker waiting for room go on (so does the stop event).
void CQuilletDlg::StopWorker()
{
    m_bStop = 1;
    if (m_hStopEvent != nullptr)
        ::SetEvent(m_hStopEvent);
    if (m_hWorkEvent != nullptr)
        ::SetEvent(m_hWorkEvent);
    if (m_pWorker != nullptr) {
        if (::WaitForSingleObject(m_pWorker->m_hThread, 1000) == WAIT_TIMEOUT)
            ::ExitProcess(0);
        delete m_pWorker;
        m_pWorker = nullptr;
    }
    m_edtResult.SetStopEvent(nullptr);
    if (m_hWorkEvent != nullptr)
        ::CloseHandle(m_hWorkEvent);
    if (m_hStopEvent != nullptr)
        ::CloseHandle(m_hStopEvent);
    m_hWorkEvent = nullptr;
    m_hStopEvent = nullptr;
}

UINT CQuilletDlg::HashThreadProc(LPVOID pParam)
{
    auto* pDlg = static_cast<CQuilletDlg*>(pParam);
    CMd5GuiProgress progress(pDlg->m_workerHandles.hWndProgress);

    // The bar's scale is the digester's per mille, set once for the thread's life. Paths
    // come out of the queue in the order the window put them in, command-line paths
    // first, however early the worker gets to them.
    ::SendMessageW(pDlg->m_workerHandles.hWndProgress, PBM_SETRANGE, 0, 0x03E80000);

    if (::WaitForSingleObject(pDlg->m_hStopEvent, 0) != WAIT_TIMEOUT)
        return 0;
    for (;;) {
        ::WaitForSingleObject(pDlg->m_hWorkEvent, INFINITE);
        CString path;
        if (pDlg->TakePath(path)) {
            if (IsFolder(path))
                pDlg->HashFolder(path, &progress);
            else
                pDlg->HashFile(path, &progress);
        }
        if (::WaitForSingleObject(pDlg->m_hStopEvent, 0) != WAIT_TIMEOUT)
            return 0;
    }
}

// One level deep: the files directly inside, in the order the file system lists
// them, hidden ones included; sub-folders give nothing. The whole folder counts as
// one queued path. The search goes to the system in the long form where the pattern
// needs it, and the finder would name the entries in that form; each is shown and
// hashed instead as the finder names it for the pattern as written: the pattern's full
// path up to its last separator, then the name found.
void CQuilletDlg::HashFolder(const CString& dir, CMd5Progress* pProgress)
{
    CString pattern = dir;
    pattern += kPathSeparator;
    pattern += _T("*.*");
    CFileFind finder;
    if (!finder.FindFile(LongPathForm(pattern)))
        return;
    CString folder = FullPathName(pattern);
    folder = folder.Left(folder.ReverseFind(kPathSeparator) + 1);
    while (m_bStop.load(std::memory_order_relaxed) == 0) {
        BOOL more = finder.FindNextFile();
        if (!finder.IsDots() && !finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY))
            HashFile(folder + finder.GetFileName(), pProgress);
        if (!more)
            break;
    }
    finder.Close();
}

// The path goes to the digester exactly as it was queued; it shows in the path line
// while the file is hashed.
void CQuilletDlg::HashFile(LPCTSTR path, CMd5Progress* pProgress)
{
    ::SetDlgItemTextW(m_workerHandles.hWndDlg, IDC_EDIT_PATH, path);
    Md5File(pProgress, path, this, &m_bStop);
    ::SetDlgItemTextW(m_workerHandles.hWndDlg, IDC_EDIT_PATH, nullptr);
}
