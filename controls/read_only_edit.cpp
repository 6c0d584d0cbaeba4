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

// The box never drops a line. Its lines go in as replacements, and the platform's
// edit cuts a replacement off at its default limit of a few pages of text, where setting
// the whole text would not: without this, every result after the first thousand or so
// would be lost.
void CReadOnlyEdit::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    SetLimitText(0);
}

// The line goes in at the very start of the text as a replacement of the empty
// selection there, so the lines already shown are neither read nor written again: a
// line costs the same in an empty box as in one of a million lines. The text comes out
// as reading the old text, joining "%s\r\n%s" and setting it again would give it.
// Only the hash worker calls this, and the box is read-only to the user. What the user
// has selected does not outlast the next line: its EM_SETSEL puts the caret at the start
// in place of the user's selection.
void CReadOnlyEdit::PrependLine(LPCTSTR pszLine)
{
    PrependLine(m_hWnd, pszLine);
}

void CReadOnlyEdit::PrependLine(HWND hWnd, LPCTSTR pszLine)
{
    CString strInsert(pszLine != nullptr ? pszLine : _T(""));
    if (::GetWindowTextLengthW(hWnd) > 0)
        strInsert += _T("\r\n");
    ::SendMessageW(hWnd, EM_SETSEL, 0, 0);
    ::SendMessageW(hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(strInsert.GetString()));
}

// Serves the edit and the static colour requests alike: a read-only edit asks as a
// static. Before the first SetBkColor there is no brush, and the parent decides.
HBRUSH CReadOnlyEdit::CtlColor(CDC* pDC, UINT /*nCtlColor*/)
{
    pDC->SetTextColor(m_crText);
    pDC->SetBkColor(m_crBkgnd);
    return static_cast<HBRUSH>(m_brBkgnd.GetSafeHandle());
}
