// An edit control that paints in colours of its own rather than the grey the system
// gives a read-only edit, takes a font from its owner, puts new lines on top, and
// selects all of its text on Ctrl+A.
#pragma once

#include <vector>

#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/sync.h"

class CReadOnlyEdit : public CEdit {
public:
    // The most characters of lines that wait for the box's thread (each line counted
    // with the CR LF that joins it): 256 Ki characters, half a megabyte. A result line is
    // about 45 characters, so this is some 5,800 lines, a tenth of a second of the
    // fastest run of small files and far more than come in while the box's thread is
    // busy for a frame or two (a paint, a window being moved), so a worker meets the
    // bound only when that thread stops taking lines for good or for long.
    static constexpr int kMaxWaitingChars = 256 * 1024;

    CReadOnlyEdit();
    ~CReadOnlyEdit() override;

    // The control must exist for both.
    void SetBkColor(COLORREF crBkgnd);
    void SetTextFont(const LOGFONT& lf);

    // The line becomes the first line of the text; earlier lines follow after CR LF.
    // From another thread the line is handed over and goes in on the box's own thread
    // (see the source); on that thread it goes in before this returns.
    void PrependLine(LPCTSTR pszLine);
    // A thread waiting in PrependLine for room also ends its wait, dropping its line,
    // when this event is set (the owner's stop). Set before lines come from another
    // thread.
    void SetStopEvent(HANDLE hStopEvent);

    // For tests: the characters waiting now.
    int WaitingChars();

protected:
    void PreSubclassWindow() override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    LRESULT OnLinesWaiting(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void InsertWaitingLines();

    COLORREF m_crText;
    COLORREF m_crBkgnd;  // has a meaning only once m_brBkgnd holds a brush
    CBrush m_brBkgnd;
    CFont m_font;

    // The hand-over of lines from another thread, under m_linesLock.
    CCriticalSection m_linesLock;
    std::vector<CString> m_waitingLines;  // oldest first
    int m_waitingChars;
    HWND m_hWndBox;        // the window lines are posted to; null once it is gone
    DWORD m_dwBoxThread;   // the thread that owns it
    HANDLE m_hRoomEvent;   // manual reset: lines were taken, or the box went
    HANDLE m_hStopEvent;   // not owned
    // On the box's thread only: when the last lines went in, and how long that took.
    DWORD m_dwLastInsert;
    DWORD m_dwInsertCost;
};
