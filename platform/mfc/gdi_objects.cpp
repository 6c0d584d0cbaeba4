// The framework's GDI classes over the GDI handles. Temporary wrappers (FromHandle)
// live until the outermost message of their thread returns (handle_map_p.h); they
// never delete the handle.
#include "platform/mfc/gdi_objects.h"

#include <cstdlib>
#include <new>

#include "platform/mfc/app.h"
#include "platform/mfc/handle_map_p.h"

namespace {

// A GDI object's wrapper class follows from its type; a type this subset has no class
// for gets none.
template <class Wrapper>
CGdiObject* GdiWrapperOf(HGDIOBJ h, quillet::mfc::HandleKind kind)
{
    // The lambda holds the handle by value and builds the wrapper around it; when memory runs out
    // it yields null instead of throwing.
    return quillet::mfc::TemporaryWrapper<CGdiObject>(h, kind, [h]() -> CGdiObject* {
        auto* w = new (std::nothrow) Wrapper;
        if (w)
            w->Attach(h);
        return w;
    });
}

CGdiObject* GdiWrapper(HGDIOBJ h)
{
    using quillet::mfc::HandleKind;
    // The class is chosen by what the system says the handle is. A null or unknown handle has none
    // of these types and falls to the default; a pen is wrapped in the plain base class.
    switch (::GetObjectType(h)) {
    case OBJ_BITMAP: return GdiWrapperOf<CBitmap>(h, HandleKind::Bitmap);
    case OBJ_BRUSH: return GdiWrapperOf<CBrush>(h, HandleKind::Brush);
    case OBJ_FONT: return GdiWrapperOf<CFont>(h, HandleKind::Font);
    case OBJ_PEN: return GdiWrapperOf<CGdiObject>(h, HandleKind::Pen);
    default: return nullptr;
    }
}

// Takes a freshly made handle into `obj`; a handle that cannot be taken is deleted.
BOOL AttachNew(CGdiObject& obj, HGDIOBJ h)
{
    if (!h)
        return FALSE;
    // Attach refuses when obj already holds a handle. Calling CreateSolidBrush twice on one CBrush
    // therefore returns FALSE the second time, keeps the first brush and deletes the second, so
    // callers must DeleteObject before creating again.
    if (!obj.Attach(h)) {
        ::DeleteObject(h);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// CGdiObject

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Replacing a held handle would lose it without deleting it, so the object must be empty
    // first.
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

// Hands the handle to the caller, who now has to delete it: the destructor will find nothing left.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach empties the object before the system call, so the handle is forgotten even if
    // deleting it fails, and a later destructor does not try again.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }

// CBitmap, CBrush, CFont

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return static_cast<CBitmap*>(GdiWrapper(hBitmap)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return AttachNew(*this, ::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return AttachNew(*this, ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

CBrush* CBrush::FromHandle(HBRUSH hBrush) { return static_cast<CBrush*>(GdiWrapper(hBrush)); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return AttachNew(*this, ::CreateSolidBrush(crColor)); }

CFont* CFont::FromHandle(HFONT hFont) { return static_cast<CFont*>(GdiWrapper(hFont)); }

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return AttachNew(*this, ::CreateFontIndirectW(lpLogFont)); }

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zero-initialised structure supplies the
    // terminating NUL. A null name leaves the face empty, which leaves the choice of face to the
    // system.
    for (int i = 0; lpszFaceName && i < LF_FACESIZE - 1 && lpszFaceName[i]; ++i)
        lf.lfFaceName[i] = lpszFaceName[i];
    // Tenths of a point to pixels of the context (the screen when none is given).
    HDC hDC = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(hDC, LOGPIXELSY);
    // Only the screen context obtained here is released; a caller's context stays the caller's.
    if (!pDC)
        ::ReleaseDC(nullptr, hDC);
    // 720 is 72 points per inch times ten. At 96 dpi a size of 90 (9 points) gives 96 * 90 / 720 =
    // 12, stored as -12: a negative height means the character height, without the internal
    // leading that a positive one includes.
    lf.lfHeight = -std::abs(::MulDiv(dpi, nPointSize, 720));
    return CreateFontIndirect(&lf);
}

// CDC

CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC)
{
    // Window and memory contexts are accepted; other handles, null among them, get no wrapper.
    const DWORD type = ::GetObjectType(hDC);
    if (type != OBJ_DC && type != OBJ_MEMDC)
        return nullptr;
    return quillet::mfc::TemporaryWrapper<CDC>(hDC, quillet::mfc::HandleKind::DC, [hDC]() -> CDC* {
        auto* dc = new (std::nothrow) CDC;
        if (dc)
            dc->Attach(hDC);
        return dc;
    });
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC || m_hDC)
        return FALSE;
    // Both members name the same context. Drawing and setters go to m_hDC, while queries such as
    // GetTextColor and GetWindowOrg ask m_hAttribDC, so the two must be set and cleared together.
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    HDC h = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    if (!h)
        return FALSE;
    // An object that already holds a context refuses the new one, which is deleted here as nobody
    // else knows its handle.
    if (!Attach(h)) {
        ::DeleteDC(h);
        return FALSE;
    }
    return TRUE;
}

// Returns a wrapper for the object that was selected before, not for the stock object; null if
// that has no wrapper class.
CGdiObject* CDC::SelectStockObject(int nIndex) { return GdiWrapper(SelectObject(::GetStockObject(nIndex))); }

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    // m_hObject is a plain HGDIOBJ, so this calls the handle overload below rather than itself.
    // The result is the previously selected bitmap in a temporary wrapper: use it to restore the
    // context within the same message, before the new bitmap is deleted. A null pBitmap selects
    // nothing.
    return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(pBitmap->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(pBrush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return pFont ? CFont::FromHandle(static_cast<HFONT>(SelectObject(pFont->m_hObject))) : nullptr;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    // A null source is passed on as a null handle, which suits raster operations that read no
    // source, such as BLACKNESS or PATCOPY.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }

CPoint CDC::SetWindowOrg(int x, int y)
{
    // Starts at (0, 0), so that is the origin returned if the system call fails and writes
    // nothing.
    POINT prev{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &prev);
    return CPoint(prev);
}

CPoint CDC::GetWindowOrg() const
{
    POINT p{0, 0};
    ::GetWindowOrgEx(m_hAttribDC, &p);
    return CPoint(p);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT prev{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &prev);
    return CPoint(prev);
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hAttribDC, &p);
    return CPoint(p);
}

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }

COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }

COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }

COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }

int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }

UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    // The length is passed explicitly, so the text does not end at a NUL inside the string. With
    // DT_CALCRECT in nFormat the call draws nothing and adjusts lpRect to the text instead.
    return ::DrawTextW(m_hDC, str, str.GetLength(), lpRect, nFormat);
}

BOOL CDC::TextOut(int x, int y, const CString& str) { return ::TextOutW(m_hDC, x, y, str, str.GetLength()); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

// Asks the attribute context, the same one CreatePointFont takes its resolution from.
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }
