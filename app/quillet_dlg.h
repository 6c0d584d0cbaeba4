// The program's only window and the hub of the program: it binds and styles the
// controls of template 102, owns the queue of paths and the hash worker that drains
// it, and is the result sink that puts each finished digest on top of the result box.
#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include "app/resource_ids.h"
#include "controls/gdip_button.h"
#include "controls/label.h"
#include "controls/read_only_edit.h"
#include "digest/md5_interfaces.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/sync.h"
#include "platform/mfc/thread.h"

class CQuilletDlg : public CDialog, public CMd5Interface {
public:
    enum { IDD = IDD_QUILLET_DIALOG };

    CQuilletDlg();
    ~CQuilletDlg() override;

    // Paths named on the command line; queued by OnInitDialog, in this order.
    std::vector<CString> m_initialPaths;

protected:
    HICON m_hIcon;
    // Read by the folder loop and by the digester; every drop clears it.
    std::atomic<LONG> m_bStop;
    CBitmap m_bmpBackground;
    CLabel m_lblTitle;
    CGdipButton m_btnClose;
    CGdipButton m_btnMinimize;
    CLabel m_lblPath;
    CReadOnlyEdit m_edtPath;
    CProgressCtrl m_progress;
    CReadOnlyEdit m_edtResult;

    // The hash worker and what it shares with this thread.
    CWinThread* m_pWorker;
    std::deque<CString> m_pathQueue;
    CCriticalSection m_queueLock;
    HANDLE m_hWorkEvent;  // manual reset: paths may be waiting
    HANDLE m_hStopEvent;  // manual reset: the worker must end

    // The windows the worker sends to, by handle, taken on this thread before the
    // worker starts. The control objects' own m_hWnd is cleared on this thread when
    // the window goes, which may be while the worker is between two messages; a
    // handle stays safe to send to (a message to a window that is gone returns 0).
    // The result box takes its lines through its own hand-over (OnResult).
    struct WorkerHandles {
        HWND hWndDlg = nullptr;       // the path line is addressed through it, by id
        HWND hWndProgress = nullptr;  // the bar
    } m_workerHandles;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDropFiles(HDROP hDropInfo);
    void OnBnClickedClose();
    void OnBnClickedMinimize();
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    // The result sink: runs on the hash worker.
    void OnResult(LPCWSTR path, LPCWSTR md5Text) override;

    // The job queue (pipeline/job_queue.cpp).
    void QueuePaths(const std::vector<CString>& paths);
    BOOL TakePath(CString& path);

    // The hash worker (pipeline/hash_worker.cpp).
    void StartWorker();
    void StopWorker();
    static UINT HashThreadProc(LPVOID pParam);
    void HashFolder(const CString& dir, CMd5Progress* pProgress);
    void HashFile(LPCTSTR path, CMd5Progress* pProgress);
};
