#include "controls/read_only_edit.h"

#include <algorithm>

namespace {

// Posted to the box when lines start to wait; at most one is ever on its way.
constexpr UINT WM_APP_LINES_WAITING = WM_APP + 1;
// Puts the waiting lines in once the pause after the last insert is over.
constexpr UINT_PTR kInsertTimer = 1;
// Lines go in at most about once a frame, and the box's thread spends at most a third of
// its time on them: an insert costs the platform's edit more the longer its text is,
// and a pause twice as long lets the lines of a fast run gather into one insert instead
// of each making its own.
constexpr DWORD kMinPauseMs = 15;

}  // namespace

BEGIN_MESSAGE_MAP(CReadOnlyEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(WM_APP_LINES_WAITING, &CReadOnlyEdit::OnLinesWaiting)
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// The background colour is left without a value of its own: it is used only through
// the brush that SetBkColor creates together with it.
CReadOnlyEdit::CReadOnlyEdit()
    : m_crText(0),
      m_crBkgnd(0),
      m_waitingChars(0),
      m_hWndBox(nullptr),
      m_dwBoxThread(0),
      m_hRoomEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hStopEvent(nullptr),
      m_dwLastInsert(0),
      m_dwInsertCost(0)
{
}

CReadOnlyEdit::~CReadOnlyEdit()
{
    if (m_brBkgnd.GetSafeHandle())
        m_brBkgnd.DeleteObject();
    if (m_font.GetSafeHandle())
        m_font.DeleteObject();
    if (m_hRoomEvent != nullptr)
        ::CloseHandle(m_hRoomEvent);
}

void CReadOnlyEdit::SetBkColor(COLORREF crBkgnd)
{
    m_crBkgnd = crBkgnd;
    if (m_brBkgnd.GetSafeHandle())
        m_brBkgnd.DeleteObject();
    m_brBkgnd.CreateSolidBrush(m_crBkgnd);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CReadOnlyEdit::SetTextFont(const LOGFONT& lf)
{
    if (m_font.GetSafeHandle())
        m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CReadOnlyEdit::SetStopEvent(HANDLE hStopEvent)
{
    CSingleLock lock(&m_linesLock, TRUE);
    m_hStopEvent = hStopEvent;
}

int CReadOnlyEdit::WaitingChars()
{
    CSingleLock lock(&m_linesLock, TRUE);
    return m_waitingChars;
}

// The box never drops a line. Its lines go in as replacements, and the platform's
// edit cuts a replacement off at its default limit of a few pages of text, where setting
// the whole text would not: without this, every result after the first thousand or so
// would be lost. From here on lines may be handed to the window.
void CReadOnlyEdit::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    SetLimitText(0);
    CSingleLock lock(&m_linesLock, TRUE);
    m_hWndBox = m_hWnd;
    m_dwBoxThread = ::GetCurrentThreadId();
}

// The platform's edit has one selection, the user's and the program's alike, and the
// box's thread handles the user's clicks between any two messages another thread sends
// it. So no other thread touches the text: the line is handed over here and goes in on
// the box's thread, where nothing can come between the steps of an insert (see
// InsertWaitingLines). The caller goes on at once; it waits only while the lines
// already waiting pass the bound, until the box's thread takes them, the box goes, or
// the stop event is set. A box that is gone takes nothing: the line is dropped, as it
// is when the wait ends on the stop event.
//
// The lock keeps m_hWndBox apart from this object's m_hWnd, which the box's thread
// clears when the window goes, at any moment for another thread.
void CReadOnlyEdit::PrependLine(LPCTSTR pszLine)
{
    CString strLine(pszLine != nullptr ? pszLine : _T(""));
    const int nChars = strLine.GetLength() + 2;  // with the CR LF that will join it
    BOOL bOnBoxThread = FALSE;
    {
        CSingleLock lock(&m_linesLock, TRUE);
        if (m_hWndBox == nullptr)
            return;
        bOnBoxThread = ::GetCurrentThreadId() == m_dwBoxThread;
        // The box's own thread never waits: it is the one that takes the lines.
        while (!bOnBoxThread && m_waitingChars > 0 && m_waitingChars + nChars > kMaxWaitingChars) {
            // Reset under the lock, so a take made after this wakes the wait below.
            ::ResetEvent(m_hRoomEvent);
            HANDLE handles[2] = {m_hRoomEvent, m_hStopEvent};
            const DWORD nHandles = m_hStopEvent != nullptr ? 2 : 1;
            lock.Unlock();
            if (::WaitForMultipleObjects(nHandles, handles, FALSE, INFINITE) != WAIT_OBJECT_0)
                return;
            lock.Lock();
            if (m_hWndBox == nullptr)
                return;
        }
        const BOOL bFirst = m_waitingLines.empty();
        m_waitingLines.push_back(strLine);
        m_waitingChars += nChars;
        // One message serves every line that comes until it is handled.
        if (!bOnBoxThread && bFirst && !::PostMessageW(m_hWndBox, WM_APP_LINES_WAITING, 0, 0)) {
            m_waitingLines.clear();
            m_waitingChars = 0;
        }
    }
    if (bOnBoxThread)
        InsertWaitingLines();
}

LRESULT CReadOnlyEdit::OnLinesWaiting(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    const DWORD dwPause = std::max(kMinPauseMs, 2 * m_dwInsertCost);
    const DWORD dwSince = ::GetTickCount() - m_dwLastInsert;
    if (dwSince >= dwPause)
        InsertWaitingLines();
    else
        SetTimer(kInsertTimer, dwPause - dwSince);
    return 0;
}

void CReadOnlyEdit::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kInsertTimer) {
        CEdit::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kInsertTimer);
    InsertWaitingLines();
}

// Every line that came since the last turn goes in as one replacement at the start of
// the text, newest first, joined by CR LF, with CR LF before the old text if there is
// any: the text comes out as reading the old text, joining "%s\r\n%s" and setting it
// again for each line would give it, and the lines already shown are neither read nor
// written again.
//
// What the user is doing stays: the replacement goes where the program puts the one
// selection, so the user's selection (or caret) is taken first and put back on the same
// text, moved by what went in above it, the end the user moves still the moving end. A
// view scrolled down to older lines keeps showing them; a view at the top shows the
// newest lines as they come.
void CReadOnlyEdit::InsertWaitingLines()
{
    std::vector<CString> lines;
    {
        CSingleLock lock(&m_linesLock, TRUE);
        lines.swap(m_waitingLines);
        m_waitingChars = 0;
        ::SetEvent(m_hRoomEvent);
    }
    if (lines.empty())
        return;
    const DWORD dwStart = ::GetTickCount();

    CString strInsert;
    int nBreaks = 0;  // line breaks the insert adds
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it != lines.rbegin()) {
            strInsert += _T("\r\n");
            ++nBreaks;
        }
        strInsert += *it;
    }
    if (GetWindowTextLength() > 0) {
        strInsert += _T("\r\n");
        ++nBreaks;
    }

    int nStart = 0, nEnd = 0;
    GetSel(nStart, nEnd);
    int nAnchor = nStart, nCaret = nEnd;
    if (nStart != nEnd) {
        // EM_GETSEL gives the range in order; taking the selection away leaves the caret
        // where the user has it, which tells the end the user moves.
        SetSel(-1, 0, TRUE);
        int nCaretAt = 0, nUnused = 0;
        GetSel(nCaretAt, nUnused);
        if (nCaretAt == nStart) {
            nAnchor = nEnd;
            nCaret = nStart;
        }
    }
    const int nFirstVisible = GetFirstVisibleLine();

    SetSel(0, 0, TRUE);
    ReplaceSel(strInsert);

    const int nShift = strInsert.GetLength();
    SetSel(nAnchor + nShift, nCaret + nShift, TRUE);
    const int nWanted = nFirstVisible == 0 ? 0 : nFirstVisible + nBreaks;
    const int nNow = GetFirstVisibleLine();
    if (nNow != nWanted)
        LineScroll(nWanted - nNow);

    m_dwLastInsert = ::GetTickCount();
    m_dwInsertCost = m_dwLastInsert - dwStart;
}

// Ctrl+A selects the whole text, as in the system's other text fields; the platform's
// classic edit does nothing on it. The view stays where it is. Ctrl+C copies, as the
// edit itself does.
void CReadOnlyEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == 'A' && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0) {
        SetSel(0, -1, TRUE);
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// A box that is gone takes no more lines: those waiting are dropped with it, and a
// thread waiting for room goes on (and drops its line).
void CReadOnlyEdit::OnDestroy()
{
    {
        CSingleLock lock(&m_linesLock, TRUE);
        m_hWndBox = nullptr;
        m_waitingLines.clear();
        m_waitingChars = 0;
        ::SetEvent(m_hRoomEvent);
    }
    KillTimer(kInsertTimer);
    CEdit::OnDestroy();
}

// Serves the edit and the static colour requests alike: a read-only edit asks as a
// static. Before the first SetBkColor there is no brush, and the parent decides.
HBRUSH CReadOnlyEdit::CtlColor(CDC* pDC, UINT /*nCtlColor*/)
{
    pDC->SetTextColor(m_crText);
    pDC->SetBkColor(m_crBkgnd);
    return static_cast<HBRUSH>(m_brBkgnd.GetSafeHandle());
}
