// CLabel: a static text control that paints itself. Its own text colour and font, a
// solid or gradient background or none at all (transparent over the parent), a 3-D
// copy of the text, rotated text, flashing, and link behaviour (a click opens a web
// address or a mail message through the shell, or notifies the parent).
//
// Every setter returns the label itself so an owner configures a label in one chain.
// All setters except SetText, SetLinkCursor and SetLinkTarget need the label to be
// attached to its window (DDX_Control in OnInitDialog or later).
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/wnd.h"

// Sent to the parent in WM_NOTIFY when a link label with parent notification is clicked.
constexpr UINT NM_LINKCLICK = 0x8200;

class CLabel : public CStatic {
public:
    enum LinkStyle { LinkNone = 0, LinkWeb = 1, LinkMail = 2 };
    enum FlashType { FlashKindNone = 0, FlashKindText = 1, FlashKindBackground = 2 };

    CLabel();
    ~CLabel() override;

    // The setters, in the order of the label's virtual slots.
    virtual CLabel& SetBkColor(COLORREF crBkgnd, COLORREF crGradient, BOOL bGradient);
    virtual CLabel& SetTextColor(COLORREF crText);
    virtual CLabel& SetText(const CString& strText);
    virtual CLabel& SetFontWeight(LONG nWeight);
    virtual CLabel& SetFontName(const CString& strFont, BYTE nCharSet);
    virtual CLabel& SetFontUnderline(BOOL bSet);
    virtual CLabel& SetFontItalic(BOOL bSet);
    virtual CLabel& SetFontSize(int nPoints);
    virtual CLabel& SetSunken(BOOL bSet);
    virtual CLabel& SetBorder(BOOL bSet);
    virtual CLabel& SetTransparent(BOOL bSet);
    virtual CLabel& FlashText(BOOL bActivate);
    virtual CLabel& FlashBackground(BOOL bActivate);
    virtual CLabel& SetLink(BOOL bLink, BOOL bNotifyParent);
    virtual CLabel& SetLinkCursor(HCURSOR hCursor);
    virtual CLabel& SetText3D(BOOL b3D, BOOL bOffsetPositive);
    virtual CLabel& SetRotationAngle(UINT nAngle, BOOL bRotate);
    virtual CLabel& SetText3DHighlightColor(COLORREF cr);
    virtual CLabel& SetLogFont(LOGFONT lf);
    virtual CLabel& SetMailLink(BOOL bMail, BOOL bNotifyParent);
    virtual CLabel& SetLinkTarget(const CString& strTarget);

protected:
    void PreSubclassWindow() override;

    void RedrawLabel();
    void DrawGradient(CDC* pDC, const RECT& rect, COLORREF crLeft, COLORREF crRight);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSysColorChange();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText;
    COLORREF m_cr3DHighlight;
    HBRUSH m_hbrSystem;
    HBRUSH m_hbrBkgnd;
    LOGFONT m_lf;
    CFont m_font;
    BOOL m_bFlashOn;
    BOOL m_bTimerRunning;
    int m_nLinkKind;
    BOOL m_bTransparent;
    BOOL m_b3DText;
    BOOL m_bNotifyParent;
    BOOL m_bRotate;
    int m_nFlashKind;
    HCURSOR m_hLinkCursor;
    BOOL m_b3DOffsetPositive;
    BOOL m_bGradient;
    COLORREF m_crGradient;
    COLORREF m_crBkgnd;
    CString m_strLinkTarget;

private:
    // The font setters' common tail: a new m_font from m_lf, then a repaint.
    void RebuildFont();
};
