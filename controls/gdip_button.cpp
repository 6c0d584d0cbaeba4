/*
 * Composes a button's looks once into memory surfaces and afterwards paints by copying one of
 * them. LoadStateImages supplies the pictures; CtlColor does nothing until a normal image is
 * decoded, then builds the surfaces and sets m_bPicturesReady, which turns later colour requests
 * into no-ops. Mouse messages flip m_bMouseOver and invalidate, and DrawItem combines that flag
 * with the pressed state to point m_pShownDC at one of the object's own surfaces.
 */
#include "controls/gdip_button.h"

#include "controls/my_mem_dc.h"

namespace {

// A surface: a memory context compatible with pCompatible, with its own bitmap of
// W x H selected for the surface's whole life.
void MakeSurface(CDC& dc, CDC* pCompatible, int W, int H)
{
    dc.CreateCompatibleDC(pCompatible);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(pCompatible->m_hDC, W, H);
    if (hBitmap)
        ::SelectObject(dc.m_hDC, hBitmap);
}

void ReleaseSurface(CDC& dc)
{
    if (!dc.m_hDC)
        return;
    // The context holds the sole reference to its bitmap, so the handle must be fetched before the
    // context goes.
    HGDIOBJ hBitmap = ::GetCurrentObject(dc.m_hDC, OBJ_BITMAP);
    dc.DeleteDC();
    ::DeleteObject(hBitmap);  // no longer selected; the default bitmap is never deleted
}

// Each colour channel v becomes 1.05 v + 0.05; alpha is kept.
const Gdiplus::ColorMatrix kHoverMatrix = {{
    {1.05f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.05f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.05f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    {0.05f, 0.05f, 0.05f, 0.0f, 1.0f},
}};

}  // namespace

BEGIN_MESSAGE_MAP(CGdipButton, CButton)
    ON_WM_DRAWITEM()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSELEAVE, &CGdipButton::OnMouseLeave)
    ON_MESSAGE(WM_MOUSEHOVER, &CGdipButton::OnMouseHover)
END_MESSAGE_MAP()

CGdipButton::CGdipButton()
    : m_bPicturesReady(FALSE),
      m_bMouseOver(FALSE),
      m_bTrackingMouse(FALSE),
      m_pNormalImage(NULL),
      m_pHoverImage(NULL),
      m_pPressedImage(NULL),
      m_pShownDC(NULL)
{
}

CGdipButton::~CGdipButton()
{
    delete m_pNormalImage;
    delete m_pHoverImage;
    delete m_pPressedImage;
    ReleaseSurface(m_dcBackground);
    ReleaseSurface(m_dcNormal);
    ReleaseSurface(m_dcHover);
    ReleaseSurface(m_dcPressed);
}

BOOL CGdipButton::LoadStateImages(UINT normalId, UINT hoverId, UINT pressedId)
{
    BOOL bResult = TRUE;

    // A second call replaces the first images rather than losing them.
    delete m_pNormalImage;
    delete m_pHoverImage;
    delete m_pPressedImage;
    // An id of 0 leaves its pointer unassigned below, so without this reset the destructor would
    // delete the old image again.
    m_pHoverImage = m_pPressedImage = NULL;

    m_pNormalImage = new CGdiPlusBitmapResource;
    // The load stands left of && so that it still runs after an earlier failure; swapped, one bad
    // image would skip the rest.
    bResult = m_pNormalImage->LoadFromResource(normalId) && bResult;

    if (hoverId != 0) {
        m_pHoverImage = new CGdiPlusBitmapResource;
        bResult = m_pHoverImage->LoadFromResource(hoverId) && bResult;
    }

    if (pressedId != 0) {
        m_pPressedImage = new CGdiPlusBitmapResource;
        bResult = m_pPressedImage->LoadFromResource(pressedId) && bResult;
    }

    return bResult;
}

void CGdipButton::PreSubclassWindow()
{
    // Owner drawing is what brings paint requests to DrawItem instead of the system's button look.
    ModifyStyle(0, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

// A double click presses the button a second time, so it gives a second click.
BOOL CGdipButton::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDBLCLK)
        pMsg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(pMsg);
}

// Reports the background as erased without touching it: DrawItem covers the whole client area, and
// erasing first would flicker.
BOOL CGdipButton::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CGdipButton::CtlColor(CDC* pDC, UINT)
{
    if (m_bPicturesReady || !m_pNormalImage || !m_pNormalImage->m_pGdipBitmap)
        return NULL;

    CRect rect;
    GetClientRect(rect);
    const int W = rect.Width();
    const int H = rect.Height();

    {
        CMyMemDC scratch(pDC, rect);
        Gdiplus::Graphics* pGraphics = new Gdiplus::Graphics(scratch.m_hDC);

        // The background comes first because each look is composed over it. The button's screen
        // rectangle is mapped into the owner's client area to find the source: a button at screen
        // (310, 220) in an owner whose client origin is (300, 200) copies from (10, 20).
        if (!m_dcBackground.m_hDC) {
            CWnd* pOwner = GetParent();
            CClientDC dcOwner(pOwner);
            CRect rcWindow;
            GetWindowRect(rcWindow);
            pOwner->ScreenToClient(rcWindow);
            MakeSurface(m_dcBackground, &dcOwner, W, H);
            m_dcBackground.BitBlt(0, 0, W, H, &dcOwner, rcWindow.left, rcWindow.top, SRCCOPY);
        }

        if (!m_dcNormal.m_hDC) {
            Gdiplus::Bitmap* pNormal = m_pNormalImage->m_pGdipBitmap;
            const INT w = static_cast<INT>(pNormal->GetWidth());
            const INT h = static_cast<INT>(pNormal->GetHeight());

            CopyBackgroundTo(&scratch);
            // The explicit pixel size keeps a resolution stored in the image from scaling it.
            pGraphics->DrawImage(pNormal, Gdiplus::Rect(0, 0, w, h));
            MakeSurface(m_dcNormal, &scratch, W, H);
            m_dcNormal.BitBlt(0, 0, W, H, &scratch, 0, 0, SRCCOPY);

            if (!m_dcPressed.m_hDC) {
                // The scratch surface still shows the previous look, and transparent pixels would
                // let it through, so the background is laid down afresh.
                CopyBackgroundTo(&scratch);
                // Without a pressed image, the normal one moves a pixel right and down to look
                // pushed in.
                if (m_pPressedImage)
                    pGraphics->DrawImage(m_pPressedImage->m_pGdipBitmap, 0, 0);
                else
                    pGraphics->DrawImage(pNormal, 1, 1);
                MakeSurface(m_dcPressed, &scratch, W, H);
                m_dcPressed.BitBlt(0, 0, W, H, &scratch, 0, 0, SRCCOPY);
            }

            if (!m_dcHover.m_hDC) {
                CopyBackgroundTo(&scratch);
                if (m_pHoverImage) {
                    pGraphics->DrawImage(m_pHoverImage->m_pGdipBitmap, 0, 0);
                } else {
                    // Without a hover image, the normal one is brightened: a channel of 200
                    // becomes about 223 (200 × 1.05 + 12.75), and values above 255 are clipped.
                    Gdiplus::ImageAttributes* pAttributes = new Gdiplus::ImageAttributes;
                    pAttributes->SetColorMatrix(&kHoverMatrix, Gdiplus::ColorMatrixFlagsDefault,
                                                Gdiplus::ColorAdjustTypeDefault);
                    pGraphics->DrawImage(pNormal, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel,
                                         pAttributes);
                    delete pAttributes;
                }
                MakeSurface(m_dcHover, &scratch, W, H);
                m_dcHover.BitBlt(0, 0, W, H, &scratch, 0, 0, SRCCOPY);
            }
        }

        if (!m_pShownDC)
            m_pShownDC = &m_dcNormal;
        m_bPicturesReady = TRUE;

        // The graphics object draws on the scratch context, so it must go before that context
        // closes.
        delete pGraphics;
    }  // the scratch surface closes: its last picture goes onto pDC

    return NULL;
}

void CGdipButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);

    // Pressed wins over hover, since the mouse is normally over a button while it is held down.
    if (lpDIS->itemState & ODS_SELECTED)
        m_pShownDC = &m_dcPressed;
    else if (m_bMouseOver)
        m_pShownDC = &m_dcHover;
    else
        m_pShownDC = &m_dcNormal;

    CRect rect;
    GetClientRect(rect);
    pDC->BitBlt(0, 0, rect.Width(), rect.Height(), m_pShownDC, 0, 0, SRCCOPY);
}

void CGdipButton::OnMouseMove(UINT, CPoint)
{
    // One request covers both hover and leave. The flag stays set until the leave message, so
    // further moves don't restart tracking; a refused request leaves it FALSE and the next move
    // tries again.
    if (!m_bTrackingMouse) {
        TRACKMOUSEEVENT tme;
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        m_bTrackingMouse = _TrackMouseEvent(&tme);
    }
    Default();
}

LRESULT CGdipButton::OnMouseHover(WPARAM, LPARAM)
{
    m_bMouseOver = TRUE;
    InvalidateRect(NULL, TRUE);
    return 0;
}

LRESULT CGdipButton::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTrackingMouse = FALSE;
    m_bMouseOver = FALSE;
    InvalidateRect(NULL, TRUE);
    return 0;
}

void CGdipButton::CopyBackgroundTo(CDC* pDC)
{
    CRect rect;
    GetClientRect(rect);
    pDC->BitBlt(0, 0, rect.Width(), rect.Height(), &m_dcBackground, 0, 0, SRCCOPY);
}
