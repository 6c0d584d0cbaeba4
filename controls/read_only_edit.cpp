#include "controls/read_only_edit.h"

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(CReadOnlyEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// The background colour is left without a value of its own: it is used only through
// the brush that SetBkColor creates together with it.
CReadOnlyEdit::CReadOnlyEdit() : m_crText(0), m_crBkgnd(0) {}

CReadOnlyEdit::~CReadOnlyEdit()
{
    if (m_brBkgnd.GetSafeHandle())
        m_brBkgnd.DeleteObject();
    if (m_font.GetSafeHandle())
        m_font.DeleteObject();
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

// Read, join, write back: the whole text goes out of the control and in again, so the
// box holds exactly what the user copies. Only the hash worker calls this, and the box
// is read-only to the user, so the read and the write need no lock between them.
void CReadOnlyEdit::PrependLine(LPCTSTR pszLine)
{
    PrependLine(m_hWnd, pszLine);
}

// The old text is read straight into its place behind the new line and CR LF, and
// the buffer is kept for the next line: the box grows by one line per hashed file, and
// with many thousands of lines a fresh buffer and extra copies per line would cost
// more than the hashing.
void CReadOnlyEdit::PrependLine(HWND hWnd, LPCTSTR pszLine)
{
    thread_local std::u16string buffer;
    const size_t nLine = WideLength(pszLine);
    const int nOld = ::GetWindowTextLengthW(hWnd);
    if (nOld <= 0) {
        ::SetWindowTextW(hWnd, pszLine != nullptr ? pszLine : _T(""));
        return;
    }
    buffer.resize(nLine + 2 + static_cast<size_t>(nOld) + 1);
    std::copy(pszLine, pszLine + nLine, buffer.begin());
    buffer[nLine] = u'\r';
    buffer[nLine + 1] = u'\n';
    int nGot = ::GetWindowTextW(hWnd, buffer.data() + nLine + 2, nOld + 1);
    if (nGot <= 0) {  // the box went away meanwhile
        ::SetWindowTextW(hWnd, pszLine != nullptr ? pszLine : _T(""));
        return;
    }
    buffer[nLine + 2 + static_cast<size_t>(nGot)] = 0;
    ::SetWindowTextW(hWnd, buffer.data());
    if (buffer.capacity() > 4 * buffer.size() + 4096)
        std::u16string().swap(buffer);  // a much shorter text now: give the memory back
}

// Serves the edit and the static colour requests alike: a read-only edit asks as a
// static. Before the first SetBkColor there is no brush, and the parent decides.
HBRUSH CReadOnlyEdit::CtlColor(CDC* pDC, UINT /*nCtlColor*/)
{
    pDC->SetTextColor(m_crText);
    pDC->SetBkColor(m_crBkgnd);
    return static_cast<HBRUSH>(m_brBkgnd.GetSafeHandle());
}
