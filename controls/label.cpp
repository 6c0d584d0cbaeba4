#include "controls/label.h"

#include <cstring>

#include "platform/win32.h"

namespace {

// The flash timer: one per label, ticking twice a second.
constexpr UINT_PTR kFlashTimerId = 1;
constexpr UINT kFlashPeriodMs = 500;

// A static that opens something when clicked tells screen readers it is a link: its
// window's own accessible object is annotated with that role, or the annotation is
// taken away again. Nothing else depends on it, so a failure only leaves the static's
// own role.
void AnnotateLinkRole(HWND hWnd, bool link)
{
    HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices* pServices = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                     reinterpret_cast<LPVOID*>(&pServices)))) {
        MSAAPROPID role = PROPID_ACC_ROLE;
        if (link) {
            VARIANT var;
            ::VariantInit(&var);
            var.vt = VT_I4;
            var.lVal = ROLE_SYSTEM_LINK;
            pServices->SetHwndProp(hWnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, role, var);
        } else {
            pServices->ClearHwndProps(hWnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &role, 1);
        }
        pServices->Release();
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
}

}  // namespace

BEGIN_MESSAGE_MAP(CLabel, CStatic)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CLabel::CLabel()
    : m_crText(::GetSysColor(COLOR_WINDOWTEXT)),
      m_cr3DHighlight(RGB(255, 255, 255)),
      m_hbrSystem(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))),
      m_hbrBkgnd(nullptr),
      m_lf{},
      m_bFlashOn(FALSE),
      m_bTimerRunning(FALSE),
      m_nLinkKind(LinkNone),
      m_bTransparent(FALSE),
      m_b3DText(FALSE),
      m_bNotifyParent(FALSE),
      m_bRotate(FALSE),
      m_nFlashKind(FlashKindNone),
      m_hLinkCursor(nullptr),
      m_b3DOffsetPositive(FALSE),
      m_bGradient(FALSE),
      m_crGradient(0),
      m_crBkgnd(0)
{
}

CLabel::~CLabel()
{
    // The flash timer is left alone: it ends with the window.
    m_font.DeleteObject();
    ::DeleteObject(m_hbrSystem);
    if (m_hbrBkgnd)
        ::DeleteObject(m_hbrBkgnd);
    m_strLinkTarget.Empty();
}

void CLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();

    // Start with the font the dialog gave the control; it is only ever used for our own
    // painting, never handed back to the window.
    HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    if (!hFont)
        hFont = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    ::GetObjectW(hFont, sizeof(m_lf), &m_lf);

    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
}

// Repaint the label now, and the part of the parent beneath it: a transparent label
// shows the parent's pixels, which must be current.
void CLabel::RedrawLabel()
{
    CRect rect;
    GetWindowRect(&rect);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    CWnd* pParent = GetParent();
    if (!pParent)
        return;
    pParent->ScreenToClient(&rect);
    pParent->InvalidateRect(&rect, TRUE);
    pParent->UpdateWindow();
}

void CLabel::RebuildFont()
{
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
    RedrawLabel();
}

CLabel& CLabel::SetBkColor(COLORREF crBkgnd, COLORREF crGradient, BOOL bGradient)
{
    m_crGradient = crGradient;
    m_crBkgnd = crBkgnd;
    m_bGradient = bGradient;

    if (m_hbrBkgnd) {
        ::DeleteObject(m_hbrBkgnd);
        m_hbrBkgnd = nullptr;
    }
    if (!bGradient)
        m_hbrBkgnd = ::CreateSolidBrush(crBkgnd);

    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetTextColor(COLORREF crText)
{
    m_crText = crText;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetText(const CString& strText)
{
    if (IsWindow(m_hWnd)) {
        SetWindowText(strText);
        RedrawLabel();
    }
    return *this;
}

CLabel& CLabel::SetFontWeight(LONG nWeight)
{
    m_lf.lfWeight = nWeight;
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetFontName(const CString& strFont, BYTE nCharSet)
{
    m_lf.lfCharSet = nCharSet;

    // Copy at most LF_FACESIZE characters; a name that does not fit with its terminator
    // is cut to LF_FACESIZE - 1 and the font is left as it is.
    LPCWSTR pszName = strFont;
    BOOL bFitted = FALSE;
    for (int i = 0; i < LF_FACESIZE; ++i) {
        m_lf.lfFaceName[i] = pszName[i];
        if (pszName[i] == 0) {
            bFitted = TRUE;
            break;
        }
    }
    if (!bFitted) {
        m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
        return *this;
    }

    RebuildFont();
    return *this;
}

CLabel& CLabel::SetFontUnderline(BOOL bSet)
{
    m_lf.lfUnderline = LOBYTE(static_cast<DWORD_PTR>(bSet));
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetFontItalic(BOOL bSet)
{
    m_lf.lfItalic = LOBYTE(static_cast<DWORD_PTR>(bSet));
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetFontSize(int nPoints)
{
    // Let the platform turn points into a height for the screen, and keep only the size.
    CFont cf;
    LOGFONT lf;
    cf.CreatePointFont(nPoints * 10, m_lf.lfFaceName);
    std::memset(&lf, 0, sizeof(lf));
    cf.GetLogFont(&lf);
    m_lf.lfHeight = lf.lfHeight;
    m_lf.lfWidth = lf.lfWidth;
    cf.DeleteObject();

    RebuildFont();
    return *this;
}

CLabel& CLabel::SetSunken(BOOL bSet)
{
    if (bSet)
        ModifyStyleEx(0, WS_EX_STATICEDGE, SWP_FRAMECHANGED);
    else
        ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    return *this;
}

CLabel& CLabel::SetBorder(BOOL bSet)
{
    if (bSet)
        ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
    else
        ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
    return *this;
}

CLabel& CLabel::SetTransparent(BOOL bSet)
{
    m_bTransparent = bSet;
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    RedrawLabel();
    return *this;
}

CLabel& CLabel::FlashText(BOOL bActivate)
{
    if (m_bTimerRunning)
        KillTimer(kFlashTimerId);

    if (bActivate) {
        m_bFlashOn = FALSE;
        m_bTimerRunning = TRUE;
        SetTimer(kFlashTimerId, kFlashPeriodMs, nullptr);
        m_nFlashKind = FlashKindText;
    } else {
        m_nFlashKind = FlashKindNone;
    }
    return *this;
}

CLabel& CLabel::FlashBackground(BOOL bActivate)
{
    if (m_bTimerRunning)
        KillTimer(kFlashTimerId);

    if (bActivate) {
        m_bFlashOn = FALSE;
        m_bTimerRunning = TRUE;
        SetTimer(kFlashTimerId, kFlashPeriodMs, nullptr);
        m_nFlashKind = FlashKindBackground;
    } else {
        // Stopping must not leave the label stuck in its off phase (background gone, or
        // text in the flash colour) at its next repaint.
        m_nFlashKind = FlashKindNone;
    }
    return *this;
}

CLabel& CLabel::SetLink(BOOL bLink, BOOL bNotifyParent)
{
    m_nLinkKind = bLink ? LinkWeb : LinkNone;
    m_bNotifyParent = bNotifyParent;

    // A static control takes mouse clicks only with SS_NOTIFY.
    if (m_nLinkKind != LinkNone)
        ModifyStyle(0, SS_NOTIFY);
    else
        ModifyStyle(SS_NOTIFY, 0);
    // A screen reader calls it a link, not a text.
    AnnotateLinkRole(m_hWnd, m_nLinkKind != LinkNone);
    return *this;
}

CLabel& CLabel::SetLinkCursor(HCURSOR hCursor)
{
    m_hLinkCursor = hCursor;
    return *this;
}

CLabel& CLabel::SetText3D(BOOL b3D, BOOL bOffsetPositive)
{
    m_b3DText = b3D;
    m_b3DOffsetPositive = bOffsetPositive;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetRotationAngle(UINT nAngle, BOOL bRotate)
{
    // Degrees to tenths of a degree.
    m_lf.lfEscapement = m_lf.lfOrientation = static_cast<LONG>(nAngle * 10);
    m_bRotate = bRotate;
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetText3DHighlightColor(COLORREF cr)
{
    m_cr3DHighlight = cr;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetLogFont(LOGFONT lf)
{
    m_lf = lf;
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetMailLink(BOOL bMail, BOOL bNotifyParent)
{
    m_nLinkKind = bMail ? LinkMail : LinkNone;
    m_bNotifyParent = bNotifyParent;

    if (m_nLinkKind != LinkNone)
        ModifyStyle(0, SS_NOTIFY);
    else
        ModifyStyle(SS_NOTIFY, 0);
    AnnotateLinkRole(m_hWnd, m_nLinkKind != LinkNone);
    return *this;
}

CLabel& CLabel::SetLinkTarget(const CString& strTarget)
{
    m_strLinkTarget = strTarget;
    return *this;
}

void CLabel::OnTimer(UINT_PTR nIDEvent)
{
    m_bFlashOn = !m_bFlashOn;
    RedrawLabel();
    CStatic::OnTimer(nIDEvent);
}

void CLabel::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bNotifyParent) {
        NMHDR nm;
        nm.hwndFrom = m_hWnd;
        nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.code = NM_LINKCLICK;
        ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    } else {
        CString strLink;
        GetWindowText(strLink);
        if (m_nLinkKind == LinkWeb) {
            const CString& strTarget = m_strLinkTarget.IsEmpty() ? strLink : m_strLinkTarget;
            ::ShellExecuteW(nullptr, _T("open"), strTarget, nullptr, nullptr, SW_SHOWNORMAL);
        } else if (m_nLinkKind == LinkMail) {
            CString strMail = _T("mailto:") + strLink;
            ::ShellExecuteW(nullptr, nullptr, strMail, nullptr, nullptr, SW_SHOWNORMAL);
        }
    }

    CStatic::OnLButtonDown(nFlags, point);
}

BOOL CLabel::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_hLinkCursor) {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CLabel::OnSysColorChange()
{
    if (m_hbrSystem)
        ::DeleteObject(m_hbrSystem);
    m_hbrSystem = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    RedrawLabel();
}

BOOL CLabel::OnEraseBkgnd(CDC* /*pDC*/)
{
    // OnPaint covers every pixel it owns; erasing first would only flicker.
    return TRUE;
}

void CLabel::OnPaint()
{
    // 1. The paint context, the client area and the text.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(rc);
    CString strText;
    GetWindowText(strText);

    // The off phase of a background flash paints as if transparent: the parent's
    // pixels show through, and the next tick brings the background back.
    const BOOL bBackgroundOff = m_nFlashKind == FlashKindBackground && !m_bFlashOn;
    const BOOL bTransparent = m_bTransparent || bBackgroundOff;

    // 2. The surface: the window itself when transparent, else an off-screen bitmap.
    CDC* pDCMem = nullptr;
    CBitmap bmp;
    CBitmap* pOldBitmap = nullptr;
    CDC* pDC = &dc;
    if (!bTransparent) {
        pDCMem = new CDC;
        pDCMem->Attach(::CreateCompatibleDC(dc.m_hDC));
        bmp.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
        pOldBitmap = pDCMem->SelectObject(&bmp);
        pDC = pDCMem;
    }

    // 3. Text attributes.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF crOldText = pDC->SetTextColor(m_crText);
    CFont* pOldFont = pDC->SelectObject(&m_font);

    // 4. The background.
    if (!bTransparent) {
        if (m_bGradient)
            DrawGradient(pDC, rc, m_crBkgnd, m_crGradient);
        else
            ::FillRect(pDC->m_hDC, rc, m_hbrBkgnd ? m_hbrBkgnd : m_hbrSystem);
    }

    // 5. The flash colour: the solid background's colour, black without one.
    LOGBRUSH lb;
    std::memset(&lb, 0, sizeof(lb));
    if (m_hbrBkgnd)
        ::GetObjectW(m_hbrBkgnd, sizeof(lb), &lb);
    if (!m_bFlashOn && m_nFlashKind == FlashKindText)
        pDC->SetTextColor(lb.lbColor);

    // 6. Layout flags from the static style.
    const DWORD dwStyle = GetStyle();
    UINT nFlags = 0;
    switch (dwStyle & SS_TYPEMASK) {
    case SS_CENTER:
        nFlags = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        nFlags = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        nFlags = DT_LEFT;
        break;
    default:
        nFlags = DT_LEFT | DT_WORDBREAK;
        break;
    }
    if (!strText.IsEmpty() && strText.Find(_T('\t')) != -1)
        nFlags |= DT_EXPANDTABS;
    if (dwStyle & SS_CENTERIMAGE) {
        if (strText.Find(_T("\r\n")) == -1)
            nFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        else
            nFlags = DT_CENTER;
    }

    // 7. The text: rotated from the centre on its baseline, or laid out in the client
    // area with an optional offset 3-D copy on top.
    if (m_bRotate) {
        const UINT nOldAlign = pDC->SetTextAlign(TA_BASELINE);
        POINT ptOrg;
        ::GetViewportOrgEx(pDC->m_hDC, &ptOrg);
        ::SetViewportOrgEx(pDC->m_hDC, rc.Width() / 2, rc.Height() / 2, nullptr);
        pDC->TextOut(0, 0, strText);
        ::SetViewportOrgEx(pDC->m_hDC, ptOrg.x, ptOrg.y, nullptr);
        pDC->SetTextAlign(nOldAlign);
    } else {
        pDC->DrawText(strText, rc, nFlags);
        if (m_b3DText) {
            pDC->SetTextColor(m_cr3DHighlight);
            if (m_b3DOffsetPositive)
                rc.OffsetRect(1, 1);
            else
                rc.OffsetRect(-1, -1);
            pDC->DrawText(strText, rc, nFlags);
        }
    }

    // 8. Put the attributes back.
    pDC->SetBkMode(nOldMode);
    pDC->SelectObject(pOldFont);
    pDC->SetTextColor(crOldText);

    // 9. Copy the off-screen picture to the window in one go.
    if (!bTransparent) {
        dc.BitBlt(0, 0, rc.Width(), rc.Height(), pDCMem, 0, 0, SRCCOPY);
        pDCMem->SelectObject(pOldBitmap);
        delete pDCMem;
    }
}

void CLabel::DrawGradient(CDC* pDC, const RECT& rect, COLORREF crLeft, COLORREF crRight)
{
    const int width = rect.right - rect.left;
    const int steps = width < 100 ? width : 100;
    const int divisor = steps > 1 ? steps : 1;

    // Running colour in 8.8 fixed point, so the steps add up without drifting.
    int r = GetRValue(crLeft) * 256;
    int g = GetGValue(crLeft) * 256;
    int b = GetBValue(crLeft) * 256;
    const int rStep = ((GetRValue(crRight) - GetRValue(crLeft)) * 256) / divisor;
    const int gStep = ((GetGValue(crRight) - GetGValue(crLeft)) * 256) / divisor;
    const int bStep = ((GetBValue(crRight) - GetBValue(crLeft)) * 256) / divisor;

    const int bandWidth = width / divisor;

    pDC->SelectStockObject(NULL_PEN);

    int x = rect.left;
    for (int i = 0; i < steps; ++i) {
        const int right = (i == steps - 1) ? rect.right : x + bandWidth;

        CBrush brush;
        brush.CreateSolidBrush(RGB(static_cast<BYTE>(r / 256), static_cast<BYTE>(g / 256), static_cast<BYTE>(b / 256)));
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        // Without a pen a rectangle leaves out its right and bottom edges: one more
        // pixel each way, so the bands cover the rectangle's last column and last row.
        pDC->Rectangle(x, rect.top, right + 1, rect.bottom + 1);
        pDC->SelectObject(pOldBrush);
        brush.DeleteObject();

        r += rStep;
        g += gStep;
        b += bStep;
        x = right;
    }
}
