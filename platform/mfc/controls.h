// The framework's classes for the standard controls. Each is a CWnd over a control
// window; the control's behaviour is that of its window class.
#pragma once

#include "platform/mfc/wnd.h"

class CStatic : public CWnd {
public:
    CStatic() = default;
};

class CButton : public CWnd {
public:
    CButton() = default;
    // Owner drawing (BS_OWNERDRAW): the parent's WM_DRAWITEM for this button arrives
    // here through reflection. The base draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
public:
    CEdit() = default;
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    int GetFirstVisibleLine() const;
    BOOL LineScroll(int nLines, int nChars = 0);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    int GetLineCount() const;
    void SetLimitText(UINT nMax);  // 0: the most the control can take
};

class CProgressCtrl : public CWnd {
public:
    CProgressCtrl() = default;
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);  // returns the previous position
    int GetPos() const;
    COLORREF SetBkColor(COLORREF clrNew);   // returns the previous colour
    COLORREF SetBarColor(COLORREF clrBar);  // returns the previous colour
};
