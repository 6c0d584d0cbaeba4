// A device context for drawing off-screen: everything drawn into it lands in a bitmap
// of the area, and destroying it copies the area onto the target in one block copy.
// A printing target is drawn on directly. No context prints on Linux, so that path is
// taken only by a context marked printing (m_bPrinting); it is kept, not emulated away.
#pragma once

#include "platform/mfc/geometry.h"
#include "platform/mfc/gdi_objects.h"

class CMyMemDC : public CDC {
public:
    // An area of (0, 0, 0, 0) stands for the target's clip box.
    CMyMemDC(CDC* pDC, CRect area = CRect(0, 0, 0, 0));
    ~CMyMemDC() override;

    CMyMemDC* operator->() { return this; }
    operator CMyMemDC*() { return this; }

private:
    CBitmap m_offscreenBitmap;
    CBitmap* m_pPrevBitmap;
    CDC* m_pTargetDC;
    CRect m_area;
    BOOL m_bOffscreen;
};
