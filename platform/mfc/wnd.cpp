// CCmdTarget's map lookup and CWnd: attaching to windows, the procedure chain
// (WindowProc -> OnWndMsg -> map, else DefWindowProc -> the class's default),
// reflection of a control's notifications back to the control, and the window
// functions as members.
#include "platform/mfc/wnd.h"

#include <new>

#include "platform/layer_messages.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/handle_map_p.h"
#include "platform/mfc/menu.h"

// ---------------------------------------------------------------------------------
// CCmdTarget

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // A null pfn marks the end of a table and is all that FindMessageEntry tests for, so this
    // table matches no message.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    // The null base function ends the walk: CCmdTarget is the root of every map chain.
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

// The static function names one class's own map so that a derived map can link to it; this virtual
// one selects the map of the object's real class, where a lookup starts.
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived map towards the root and stops at the first match, so a derived
// class's entry hides its base's, and an earlier entry hides a later one in the same table. An
// entry for BN_CLICKED with ids 1010..1010 matches a click from control 1010 but not from 1011.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    // Only these four kinds are matched on code and id. The reflected colour and owner-draw
    // messages are not among them and match on the number alone.
    bool command = nMessage == WM_COMMAND || nMessage == WM_NOTIFY || nMessage == WM_REFLECT_BASE + WM_COMMAND ||
                   nMessage == WM_REFLECT_BASE + WM_NOTIFY;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != nMessage)
                continue;
            if (!command || (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID))
                return e;
        }
    }
    return nullptr;
}

// The entry's own return value is passed on, so a handler that declines leaves the command
// unhandled. The local result exists because entries write through the pointer unconditionally;
// its value is dropped, and OnWndMsg reports 1 for a handled command.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!e)
        return FALSE;
    LRESULT result = 0;
    return e->pfn(this, wParam, lParam, &result);
}

// ---------------------------------------------------------------------------------
// The current message of this thread, for Default() and reflection, and the window
// procedure through which an attached window's messages reach its object.

namespace {

// Per thread, since a window's messages are handled on the thread that owns it. Outside any
// message it is all zeros.
thread_local MSG t_lastMsg{};

// Messages nest: a handler that sends another message re-enters SubclassProc and overwrites
// t_lastMsg. Restoring it on exit means that a WM_PAINT handler which sent WM_GETFONT on the way
// still gets WM_PAINT from Default().
struct LastMsgScope {
    MSG saved;
    LastMsgScope(HWND h, UINT m, WPARAM w, LPARAM l) : saved(t_lastMsg) { t_lastMsg = MSG{h, m, w, l, 0, {0, 0}}; }
    ~LastMsgScope() { t_lastMsg = saved; }
};

// The registered number is the same for every caller that uses the same name in the session, so it
// is fetched once. Registration yields 0 on failure.
UINT PassesByMessage()
{
    static const UINT message = ::RegisterWindowMessageW(QUILLET_PASSES_BY_MESSAGE_NAME);
    return message;
}

// Whether the object lets `msg` go straight on to the default processing. A message map
// entry is code of the object's own; so are the framework's routes of commands,
// notifications and colour requests.
bool PassesBy(const CWnd* pWnd, UINT msg)
{
    // OnWndMsg handles these by routes of its own, so a lookup under their own number would
    // wrongly report that the object has no interest in them.
    if (msg == WM_COMMAND || msg == WM_NOTIFY || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC))
        return false;
    return pWnd->FindMessageEntry(msg, 0, 0) == nullptr;
}

}  // namespace

// The window procedure through which an attached window's messages reach its object.
// A friend of CWnd: when the window is gone, the object lets go of it, and
// PostNcDestroy may delete the object.
struct CWndAccess {
    // The reference data is the CWnd pointer that SetSubclassed handed over. Each message is
    // recorded in t_lastMsg, run through the virtual WindowProc and, if it was the window's last,
    // followed by the release of the object.
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR refData)
    {
        auto* pWnd = reinterpret_cast<CWnd*>(refData);
        // A query, with the message number asked about in wParam. It is answered before t_lastMsg
        // is touched and never reaches WindowProc. The test against 0 keeps WM_NULL from being
        // taken for the query when registration failed.
        if (msg == PassesByMessage() && msg != 0)
            return PassesBy(pWnd, static_cast<UINT>(wParam)) ? 1 : 0;
        quillet::mfc::MessageScope scope;
        LRESULT result;
        {
            // Lives in an inner block so that the previous message is back in place before
            // NcDestroyed runs, as PostNcDestroy may delete the object.
            LastMsgScope last(hWnd, msg, wParam, lParam);
            result = pWnd->WindowProc(msg, wParam, lParam);
        }
        // WM_NCDESTROY is the last message a window receives. The release waits until WindowProc
        // is done, so handlers and the default processing still find m_hWnd set. Afterwards pWnd
        // may be deleted, and only the local result is used.
        if (msg == WM_NCDESTROY)
            NcDestroyed(pWnd, hWnd);
        return result;
    }

private:
    static void NcDestroyed(CWnd* pWnd, HWND hWnd)
    {
        ::RemoveWindowSubclass(hWnd, &SubclassProc, 0);
        // The entry is removed only if it still names this object; another may have taken the
        // window over.
        if (quillet::mfc::PermanentWindow(hWnd) == pWnd)
            quillet::mfc::SetPermanentWindow(hWnd, nullptr);
        // A handler may have detached the object already, or moved it to another window. It is
        // then no longer this window's object and gets no PostNcDestroy.
        if (pWnd->m_hWnd != hWnd)
            return;
        // Cleared before PostNcDestroy, so that an object which deletes itself there reaches ~CWnd
        // without a window and does not try to destroy it again. Nothing may touch pWnd after that
        // call.
        pWnd->m_hWnd = nullptr;
        pWnd->m_bSubclassed = false;
        pWnd->PostNcDestroy();
    }
};

// ---------------------------------------------------------------------------------
// CWnd: attaching

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd && quillet::mfc::PermanentWindow(m_hWnd) == this) {
        HWND h = m_hWnd;
        bool subclassed = m_bSubclassed;
        Detach();
        if (subclassed)
            ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? quillet::mfc::PermanentWindow(hWnd) : nullptr; }

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (CWnd* wnd = FromHandlePermanent(hWnd))
        return wnd;
    if (!hWnd || !::IsWindow(hWnd))
        return nullptr;
    return quillet::mfc::TemporaryWrapper<CWnd>(hWnd, quillet::mfc::HandleKind::Window, [hWnd]() -> CWnd* {
        auto* temp = new (std::nothrow) CWnd;
        if (temp)
            temp->m_hWnd = hWnd;  // not Attach: the window stays no object's
        return temp;
    });
}

// Refuses a null or dead handle, an object that already holds a window and a window that already
// has an object. This keeps the pairing one to one.
BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew || m_hWnd || !::IsWindow(hWndNew) || quillet::mfc::PermanentWindow(hWndNew))
        return FALSE;
    m_hWnd = hWndNew;
    quillet::mfc::SetPermanentWindow(hWndNew, this);
    return TRUE;
}

// Gives the handle back and leaves the window alive. The subclass is removed only while the map
// still names this object; a second call finds no handle and returns nullptr.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h && quillet::mfc::PermanentWindow(h) == this) {
        quillet::mfc::SetPermanentWindow(h, nullptr);
        if (m_bSubclassed)
            ::RemoveWindowSubclass(h, &CWndAccess::SubclassProc, 0);
    }
    m_hWnd = nullptr;
    m_bSubclassed = false;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // As the framework: the object is attached when PreSubclassWindow runs, but the
    // window's messages reach the object only afterwards.
    PreSubclassWindow();
    // PreSubclassWindow is virtual and may have detached the object or destroyed the window, in
    // which case there is nothing left to route.
    if (m_hWnd != hWnd)
        return FALSE;
    SetSubclassed();
    // SetSubclassed returns nothing, so the flag tells whether the routing took effect.
    return m_bSubclassed ? TRUE : FALSE;
}

// A null parent and an id with no matching child both give FALSE.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

// Does nothing without a window or when routing is already on. Windows allows this only on the
// thread that owns the window.
void CWnd::SetSubclassed()
{
    if (!m_hWnd || m_bSubclassed)
        return;
    // Windows identifies a subclass by procedure and id together, so Detach and NcDestroyed must
    // remove it with this same procedure and id 0.
    m_bSubclassed = ::SetWindowSubclass(m_hWnd, &CWndAccess::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // m_hWnd is not cleared here: for a subclassed window NcDestroyed does that while this call
    // runs. PostNcDestroy may delete the object then, so no member is used afterwards.
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// ---------------------------------------------------------------------------------
// CWnd: the procedure chain

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // FALSE means unhandled, even if a handler stored a result before declining; the default
    // processing's result then replaces it.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

namespace {

// A modal dialog that its WM_INITDIALOG left hidden and where the dialog manager put it
// is centred over its owner then, as the framework does; the dialog manager itself
// places it only by its template.
struct InitDialogPlacement {
    // The position and style before the WM_INITDIALOG handler runs, for AfterInit to compare with.
    RECT rectOld{};
    DWORD styleOld = 0;

    explicit InitDialogPlacement(CWnd* pWnd)
    {
        pWnd->GetWindowRect(&rectOld);
        styleOld = pWnd->GetStyle();
    }

    void AfterInit(CWnd* pWnd) const
    {
        if ((styleOld & WS_VISIBLE) || (pWnd->GetStyle() & (WS_VISIBLE | WS_CHILD)))
            return;
        CRect rect;
        pWnd->GetWindowRect(&rect);
        if (rect.left != rectOld.left || rect.top != rectOld.top)
            return;
        // Modal: its owner, if it has one, is disabled while it runs.
        HWND hWndOwner = ::GetWindow(pWnd->m_hWnd, GW_OWNER);
        if (hWndOwner && ::IsWindowEnabled(hWndOwner))
            return;
        if (pWnd->CheckAutoCenter())
            pWnd->CenterWindow();
    }
};

}  // namespace

// An override that returns FALSE keeps the dialog where its template put it.
BOOL CWnd::CheckAutoCenter() { return TRUE; }

// TRUE means handled, with the answer in *pResult; FALSE sends the message on to DefWindowProc.
// Initialisation, commands, notifications and colour requests take their own routes, and the rest
// go straight to the map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT dummy = 0;
    // Map entries write through pResult without a check, so it must point somewhere.
    if (!pResult)
        pResult = &dummy;
    if (message == WM_INITDIALOG) {
        // Must be taken before the handler runs, or there is no earlier state to compare with.
        const InitDialogPlacement placement(this);
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
        BOOL handled = e ? e->pfn(this, wParam, lParam, pResult) : FALSE;
        // The handler may have destroyed the dialog, which clears m_hWnd; there is then nothing to
        // place.
        if (m_hWnd)
            placement.AfterInit(this);
        return handled;
    }
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        *pResult = 0;
        return OnNotify(wParam, lParam, pResult);
    }
    // The seven colour messages have consecutive numbers, so a range test covers them, and one
    // WM_CTLCOLOR entry serves them all.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_CTLCOLOR, 0, 0);
        if (!e)
            return FALSE;
        // The offset from the first message is the CTLCOLOR_* type: WM_CTLCOLORSTATIC is 0x0138,
        // and 0x0138 - 0x0132 = 6, CTLCOLOR_STATIC. The structure lives on the stack, so a handler
        // must not keep its address.
        AFX_CTLCOLOR ctl{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        return e->pfn(this, wParam, reinterpret_cast<LPARAM>(&ctl), pResult);
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
    if (!e)
        return FALSE;
    return e->pfn(this, wParam, lParam, pResult);
}

// A subclassed window's default is the next procedure in its chain, its class's.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_bSubclassed)
        return ::DefSubclassProc(m_hWnd, message, wParam, lParam);
    // Without a subclass there is no chain to continue, so the system's default procedure answers.
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the recorded message, not the handler's arguments: changing those in a handler has no
// effect here. The call makes sense only while a message is being handled on this thread.
LRESULT CWnd::Default() { return DefWindowProc(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam); }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the id and the high word the code: 0x030003F2 gives id 1010 and code 0x0300,
    // EN_CHANGE. Menu and accelerator commands carry no control handle and so skip the reflection.
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    // A control's notification is offered to the control first (reflection).
    if (hWndCtrl && ReflectLastMsg(hWndCtrl))
        return TRUE;
    return OnCmdMsg(nID, nCode, wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
    if (!nmhdr)
        return FALSE;
    // The control comes first, and a control that handles its own notification hides it from the
    // parent's ON_NOTIFY entries.
    if (nmhdr->hwndFrom && ReflectLastMsg(nmhdr->hwndFrom, pResult))
        return TRUE;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, nmhdr->code, static_cast<UINT>(nmhdr->idFrom));
    return e ? e->pfn(this, wParam, lParam, pResult) : FALSE;
}

// The hook for controls: an override sees each reflected message before the control's map is
// searched.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control, not the parent: it turns the parent's message into its WM_REFLECT_BASE form
// and looks that up in the control's own map. Kinds not named here give FALSE and stay with the
// parent.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The window is this control itself, so its own handle goes in.
        AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        // Goes through the virtual OnWndMsg, which also copes with a null pResult. The number is
        // 0xBC00 + 0x0019 = 0xBC19, outside the colour range, so it ends in the plain map lookup
        // and does not come back here.
        return OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), pResult);
    }
    if (message == WM_DRAWITEM || message == WM_COMMAND || message == WM_NOTIFY) {
        UINT code = message == WM_COMMAND   ? HIWORD(wParam)
                    : message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code
                                           : 0;
        // WM_COMMAND carries the id in wParam; for the others the control is asked. WM_DRAWITEM's
        // lookup ignores both code and id.
        UINT id = message == WM_COMMAND ? LOWORD(wParam) : static_cast<UINT>(GetDlgCtrlID());
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + message, code, id);
        if (!e)
            return FALSE;
        LRESULT dummy = 0;
        // OnCommand reflects without a result pointer, yet the entry needs one to write to.
        return e->pfn(this, wParam, lParam, pResult ? pResult : &dummy);
    }
    return FALSE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    // Only an attached object can have reflection handlers of its own, so no temporary wrapper is
    // made for the lookup.
    CWnd* child = FromHandlePermanent(hWndChild);
    return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

// Relies on t_lastMsg still holding the parent's message, so it must be called on the same thread
// while the parent is handling that message.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    return OnChildNotify(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam, pResult);
}

// ---------------------------------------------------------------------------------
// CWnd: the framework's default handlers

void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT result = 0;
    // A control that declines, for instance by returning a null brush, falls through to the
    // default. So does a temporary wrapper, whose map has no reflected entry.
    if (pWnd && pWnd->SendChildNotifyLastMsg(&result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // For an owner-drawn menu item hwndItem holds a menu handle, for which no attached object is
    // expected, so the default processing runs.
    if (lpDrawItemStruct && ReflectLastMsg(lpDrawItemStruct->hwndItem))
        return;
    Default();
}

// These two entries sit in the base map so that any parent derived from CWnd reflects colour and
// owner-draw requests without entries of its own. The other default handlers run only when a
// derived map names them.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_CTLCOLOR()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------
// CWnd: window functions

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const
{
    // The length leaves out the terminator, hence n + 1 in the read: for "abc" n is 3 and the call
    // may write 4 characters. Windows may report more than the text really has, so the final
    // length is left to ReleaseBuffer.
    int n = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR buffer = rString.GetBuffer(n);
    ::GetWindowTextW(m_hWnd, buffer, n + 1);
    rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }

// The result may be a temporary wrapper, so it should not be kept beyond the window's life. The
// same holds for the other functions here that return FromHandle.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// For a popup window Windows returns the owner here, not a parent.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// GA_ROOT follows parents only and does not step from a popup to its owner.
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                 bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    // A top-level window's owner; GetParent would name it only for a WS_POPUP window.
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (hWndCenter && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter)))
        hWndCenter = nullptr;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST), &info))
        return;
    const CRect area(info.rcWork);
    CRect center = area;
    if (hWndCenter)
        ::GetWindowRect(hWndCenter, &center);
    CRect rc;
    GetWindowRect(&rc);
    int x = (center.left + center.right) / 2 - rc.Width() / 2;
    int y = (center.top + center.bottom) / 2 - rc.Height() / 2;
    // Inside the work area; its top-left corner wins when the window is the bigger.
    if (x + rc.Width() > area.right)
        x = area.right - rc.Width();
    if (x < area.left)
        x = area.left;
    if (y + rc.Height() > area.bottom)
        y = area.bottom - rc.Height();
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// Returns the earlier state, not success: nonzero if the window was disabled before.
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
// Sees only focus held by a window of the calling thread's message queue; otherwise the handle is
// null and so is the result.
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Removal comes before addition, so a bit named in both ends up set: style 0x6 with 0x2 removed
// and 0x8 added gives 0xC. FALSE means that nothing needed changing.
BOOL Modify(HWND h, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongW(h, index));
    DWORD next = (style & ~dwRemove) | dwAdd;
    if (next == style)
        return FALSE;
    ::SetWindowLongW(h, index, static_cast<LONG>(next));
    // Windows caches frame data, so a change to the border or caption shows only when the caller
    // passes SWP_FRAMECHANGED in nFlags.
    if (nFlags)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return Modify(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return Modify(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
// Accepting dropped files is just an extended style bit; asking for the state already in force
// changes nothing.
void CWnd::DragAcceptFiles(BOOL bAccept) { ModifyStyleEx(bAccept ? 0 : WS_EX_ACCEPTFILES, bAccept ? WS_EX_ACCEPTFILES : 0); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags)
{
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}
// Sends WM_PAINT at once, ahead of queued messages, and does nothing when no part of the window
// needs painting.
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

// A null font makes the control use the system font. The control does not own the font it is
// given, so the font must outlive its use there.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}
CFont* CWnd::GetFont() const
{
    auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    // A null answer means that the control draws with the system font.
    return font ? CFont::FromHandle(font) : nullptr;
}
// Returns the icon that was set before, if any, so that the caller can dispose of or restore it.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

// With bRevert FALSE Windows gives the window its own copy of the menu to modify; with TRUE it
// restores the standard one.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
// Without a callback the timer arrives as WM_TIMER, which needs an ON_WM_TIMER entry to reach
// OnTimer. Using an id already running on this window replaces that timer.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
