// An edit control that paints in colours of its own rather than the grey the system
// gives a read-only edit, takes a font from its owner, and puts new lines on top.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"

class CReadOnlyEdit : public CEdit {
public:
    CReadOnlyEdit();
    ~CReadOnlyEdit() override;

    // The control must exist for both.
    void SetBkColor(COLORREF crBkgnd);
    void SetTextFont(const LOGFONT& lf);

    // The line becomes the first line of the text; earlier lines follow after CR LF.
    void PrependLine(LPCTSTR pszLine);
    // The same on the edit control hWnd, for a thread that holds the control by its
    // handle rather than by this object.
    static void PrependLine(HWND hWnd, LPCTSTR pszLine);

protected:
    void PreSubclassWindow() override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crText;
    COLORREF m_crBkgnd;  // has a meaning only once m_brBkgnd holds a brush
    CBrush m_brBkgnd;
    CFont m_font;
};
