// A push button drawn entirely from PNG images with per-pixel transparency. At the
// first colour request it copies the owner's pixels under it and composes its three
// looks (normal, hover, pressed) over that copy; every paint is then one block copy.
#pragma once

#include "controls/gdiplus_bitmap.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"

class CGdipButton : public CButton {
public:
    CGdipButton();
    ~CGdipButton() override;

    // Loads the looks' images ("PNG" resources); a hover or pressed id of 0 means none.
    // TRUE only when every load attempted succeeded.
    BOOL LoadStateImages(UINT normalId, UINT hoverId, UINT pressedId);

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);

    void CopyBackgroundTo(CDC* pDC);

    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bPicturesReady;
    BOOL m_bMouseOver;
    BOOL m_bTrackingMouse;
    CGdiPlusBitmapResource* m_pNormalImage;
    CGdiPlusBitmapResource* m_pHoverImage;
    CGdiPlusBitmapResource* m_pPressedImage;
    CDC m_dcBackground;
    CDC m_dcNormal;
    CDC m_dcHover;
    CDC m_dcPressed;
    CDC* m_pShownDC;
};
