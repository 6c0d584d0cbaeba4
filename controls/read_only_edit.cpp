#include "controls/read_only_edit.h"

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

void CReadOnlyEdit::PrependLine(HWND hWnd, LPCTSTR pszLine)
{
    CString strText;
    int nLength = ::GetWindowTextLengthW(hWnd);
    if (nLength > 0) {
        int nGot = ::GetWindowTextW(hWnd, strText.GetBuffer(nLength + 1), nLength + 1);
        strText.ReleaseBuffer(nGot);
    }
    CString strNew;
    if (strText.IsEmpty())
        strNew = pszLine;
    else
        strNew.Format(_T("%s\r\n%s"), pszLine, strText.GetString());
    ::SetWindowTextW(hWnd, strNew);
}

// Serves the edit and the static colour requests alike: a read-only edit asks as a
// static. Before the first SetBkColor there is no brush, and the parent decides.
HBRUSH CReadOnlyEdit::CtlColor(CDC* pDC, UINT /*nCtlColor*/)
{
    pDC->SetTextColor(m_crText);
    pDC->SetBkColor(m_crBkgnd);
    return static_cast<HBRUSH>(m_brBkgnd.GetSafeHandle());
}
