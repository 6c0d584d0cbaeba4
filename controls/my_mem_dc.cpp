#include "controls/my_mem_dc.h"

CMyMemDC::CMyMemDC(CDC* pDC, CRect area) : CDC()
{
    m_pTargetDC = pDC;
    m_pPrevBitmap = NULL;
    m_bOffscreen = !pDC->IsPrinting();

    if (m_bOffscreen) {
        Attach(::CreateCompatibleDC(pDC->m_hDC));
        CRect none(0, 0, 0, 0);
        if (EqualRect(&area, &none))
            pDC->GetClipBox(&m_area);
        else
            m_area = area;
        m_offscreenBitmap.Attach(::CreateCompatibleBitmap(pDC->m_hDC, m_area.Width(), m_area.Height()));
        m_pPrevBitmap = SelectObject(&m_offscreenBitmap);
        // The area's corner falls on the bitmap's first pixel, so drawing uses the
        // target's own logical coordinates.
        SetWindowOrg(m_area.left, m_area.top);
    } else {
        // Printing: draw straight onto the target with its own handles.
        m_bPrinting = pDC->m_bPrinting;
        m_hDC = pDC->m_hDC;
        m_hAttribDC = pDC->m_hAttribDC;
    }
}

CMyMemDC::~CMyMemDC()
{
    if (m_bOffscreen) {
        // Without a bitmap of our own the context still holds its 1x1 default one;
        // copying that would put a stray pixel on the target, so nothing is copied.
        if (m_offscreenBitmap.GetSafeHandle())
            m_pTargetDC->BitBlt(m_area.left, m_area.top, m_area.Width(), m_area.Height(), this, m_area.left,
                                m_area.top, SRCCOPY);
        SelectObject(m_pPrevBitmap);
    } else {
        // The handles are the target's: leave them to it.
        m_hDC = m_hAttribDC = NULL;
    }
}
