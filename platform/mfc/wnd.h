// The framework's window classes: CCmdTarget with message maps, and CWnd.
//
// A message to a window with a CWnd attached goes to CWnd::WindowProc, which looks it
// up in the message map chain (the class, then its bases); a message nobody handles
// goes to DefWindowProc, the default processing of the window's own class.
// CWnd::Default() runs that default processing for the message being handled.
//
// Message maps are written as in the framework:
//
//   class CMyDlg : public CDialog {
//       ...
//       afx_msg void OnPaint();
//       afx_msg void OnBnClickedClose();
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(1010, &CMyDlg::OnBnClickedClose)
//   END_MESSAGE_MAP()
//
// Handlers named in ON_BN_CLICKED, ON_COMMAND, ON_CONTROL, ON_MESSAGE and ON_NOTIFY are
// given as pointers to members (&Class::Handler); the ON_WM_* entries call the
// handler of the framework's name (OnPaint, OnEraseBkgnd, ...) on the class itself.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/geometry.h"
#include "platform/win32.h"

class CCmdTarget;
class CWnd;
class CDC;
class CFont;
class CMenu;

#define afx_msg

// One entry of a message map. For WM_COMMAND entries nCode is the notification code
// and nID..nLastID the control or command ids; for WM_NOTIFY likewise. pfn cracks the
// parameters, calls the handler and stores its result; it returns FALSE when the
// handler declined (a reflected colour request that returned no brush).
using AFX_PMSG = BOOL (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_PMSG pfn;
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The framework's one message-map entry for every WM_CTLCOLOR* request.
constexpr UINT WM_CTLCOLOR = 0x0019;

// Messages reflected back to the child that sent them: WM_REFLECT_BASE + message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// What the colour handlers receive in lParam (both the parent's WM_CTLCOLOR and the
// reflected one).
struct AFX_CTLCOLOR {
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Routes a command (WM_COMMAND with nCode the notification) through the map chain.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the map chain for the message (and, for WM_COMMAND and
    // WM_NOTIFY, the code and id), or nullptr.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

#define DECLARE_MESSAGE_MAP()                          \
public:                                                \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;  \
                                                       \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass = theClass;                                                   \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                          \
    {0, 0, 0, 0, nullptr}                                                          \
    }                                                                              \
    ;                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                            \
    }

// Entry helpers: a captureless lambda that casts the target to ThisClass.
#define QUILLET_MSG_ENTRY(msg, code, id, lastId, body)                                        \
    {msg, code, id, lastId,                                                                   \
     +[](CCmdTarget* _target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam, \
         [[maybe_unused]] LRESULT* pResult) -> BOOL {                                         \
         [[maybe_unused]] ThisClass* _this = static_cast<ThisClass*>(_target);                \
         body                                                                                 \
     }},

#define ON_WM_PAINT() QUILLET_MSG_ENTRY(WM_PAINT, 0, 0, 0, _this->OnPaint(); *pResult = 0; return TRUE;)
#define ON_WM_ERASEBKGND()                                                              \
    QUILLET_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0,                                           \
                      *pResult = _this->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); \
                      return TRUE;)
#define ON_WM_SYSCOMMAND() \
    QUILLET_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, _this->OnSysCommand(static_cast<UINT>(wParam), lParam); *pResult = 0; return TRUE;)
#define ON_WM_QUERYDRAGICON() \
    QUILLET_MSG_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, *pResult = reinterpret_cast<LRESULT>(_this->OnQueryDragIcon()); return TRUE;)
#define ON_WM_DROPFILES() \
    QUILLET_MSG_ENTRY(WM_DROPFILES, 0, 0, 0, _this->OnDropFiles(reinterpret_cast<HDROP>(wParam)); *pResult = 0; return TRUE;)
#define ON_WM_LBUTTONDOWN() \
    QUILLET_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, _this->OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_LBUTTONUP() \
    QUILLET_MSG_ENTRY(WM_LBUTTONUP, 0, 0, 0, _this->OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_LBUTTONDBLCLK() \
    QUILLET_MSG_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, _this->OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_RBUTTONUP() \
    QUILLET_MSG_ENTRY(WM_RBUTTONUP, 0, 0, 0, _this->OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_MOUSEMOVE() \
    QUILLET_MSG_ENTRY(WM_MOUSEMOVE, 0, 0, 0, _this->OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_KEYDOWN()                                                                               \
    QUILLET_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0,                                                            \
                      _this->OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)), \
                                       HIWORD(static_cast<DWORD_PTR>(lParam)));                       \
                      *pResult = 0; return TRUE;)
#define ON_WM_TIMER() \
    QUILLET_MSG_ENTRY(WM_TIMER, 0, 0, 0, _this->OnTimer(static_cast<UINT_PTR>(wParam)); *pResult = 0; return TRUE;)
#define ON_WM_SETCURSOR()                                                                                    \
    QUILLET_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                 \
                      *pResult = _this->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),        \
                                                    LOWORD(static_cast<DWORD_PTR>(lParam)),                  \
                                                    HIWORD(static_cast<DWORD_PTR>(lParam)));                 \
                      return TRUE;)
#define ON_WM_SYSCOLORCHANGE() \
    QUILLET_MSG_ENTRY(WM_SYSCOLORCHANGE, 0, 0, 0, _this->OnSysColorChange(); *pResult = 0; return TRUE;)
#define ON_WM_CLOSE() QUILLET_MSG_ENTRY(WM_CLOSE, 0, 0, 0, _this->OnClose(); *pResult = 0; return TRUE;)
#define ON_WM_DESTROY() QUILLET_MSG_ENTRY(WM_DESTROY, 0, 0, 0, _this->OnDestroy(); *pResult = 0; return TRUE;)
// The parent's colour request (every WM_CTLCOLOR* message): OnCtlColor(pDC, pWnd, nCtlColor).
#define ON_WM_CTLCOLOR()                                                                            \
    QUILLET_MSG_ENTRY(WM_CTLCOLOR, 0, 0, 0,                                                         \
                      auto* _ctl = reinterpret_cast<AFX_CTLCOLOR*>(lParam);                        \
                      *pResult = reinterpret_cast<LRESULT>(_this->OnCtlColor(                      \
                          CDC::FromHandle(_ctl->hDC), CWnd::FromHandle(_ctl->hWnd), _ctl->nCtlType)); \
                      return TRUE;)
// The colour request reflected to the control itself: CtlColor(pDC, nCtlColor). A
// null brush leaves the request to the parent's default processing.
#define ON_WM_CTLCOLOR_REFLECT()                                                               \
    QUILLET_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                  \
                      auto* _ctl = reinterpret_cast<AFX_CTLCOLOR*>(lParam);                   \
                      HBRUSH _hbr = _this->CtlColor(CDC::FromHandle(_ctl->hDC), _ctl->nCtlType); \
                      *pResult = reinterpret_cast<LRESULT>(_hbr); return _hbr != nullptr;)
#define ON_WM_DRAWITEM()                                                                              \
    QUILLET_MSG_ENTRY(WM_DRAWITEM, 0, 0, 0,                                                           \
                      _this->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); \
                      *pResult = TRUE; return TRUE;)
#define ON_MESSAGE(message, memberFxn) \
    QUILLET_MSG_ENTRY(message, 0, 0, 0, *pResult = (_this->*(memberFxn))(wParam, lParam); return TRUE;)
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    QUILLET_MSG_ENTRY(WM_COMMAND, wNotifyCode, id, id, (_this->*(memberFxn))(); *pResult = 0; return TRUE;)
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
// void memberFxn(NMHDR* pNotifyStruct, LRESULT* pResult)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                       \
    QUILLET_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, id, *pResult = 0;                                 \
                      (_this->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), pResult); return TRUE;)

class CWnd : public CCmdTarget {
public:
    CWnd();
    // Destroys the window if the object still holds one it created or subclassed.
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to the window, or a temporary wrapper that this thread keeps
    // until the outermost message it is handling returns; nullptr for a null or dead
    // handle.
    static CWnd* FromHandle(HWND hWnd);
    // The attached object only.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Attach: the object takes the handle (found by FromHandlePermanent) without
    // routing the window's messages to it. SubclassWindow: Attach, PreSubclassWindow,
    // then the window's messages go through WindowProc.
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    virtual BOOL DestroyWindow();

    virtual void PreSubclassWindow();
    // Input messages go here first, for the window and then each of its parents.
    // TRUE: the message is taken and goes no further. pMsg may be rewritten in place.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // A message another thread sends to a standard control (a progress position, an
    // edit's text and selection) reaches an attached object only if its message map has
    // an entry for it; otherwise the control carries it out on the sending thread.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The default processing of the window's class.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification of this control sent to its parent, offered back to the control.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Offers the message being handled by the parent back to child hWndChild.
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
    virtual void PostNcDestroy();
    // Routes the attached window's messages to this object (a window the object
    // creates itself, such as a dialog, from its first message on).
    void SetSubclassed();

    // Default processing of the message being handled.
    LRESULT Default();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Text.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);

    // Relatives.
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;

    // Geometry.
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Centres a top-level window (this subset centres no child) over its owner (or
    // pAlternateOwner) when that is visible and not minimised, else in the work area of
    // its monitor; always inside that work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    // Whether a dialog its WM_INITDIALOG left hidden, unmoved and modal is centred then.
    virtual BOOL CheckAutoCenter();

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void DragAcceptFiles(BOOL bAccept = TRUE);

    // Painting.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void UpdateWindow();

    // Fonts and icons.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    // Menus, timers.
    CMenu* GetSystemMenu(BOOL bRevert) const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

protected:
    // The framework's default handlers: each passes the message to Default().
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSysColorChange();
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    // Offers the request to the child that made it (its reflected CtlColor); a
    // brush from the child is used, otherwise the default processing runs.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // Offers the owner-draw request to the control (CButton::DrawItem and the like).
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

    DECLARE_MESSAGE_MAP()

private:
    friend struct CWndAccess;
    bool m_bSubclassed = false;  // messages routed here (SubclassWindow or created by the object)
};
