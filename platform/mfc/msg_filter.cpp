#include "platform/mfc/msg_filter_p.h"

#include "platform/mfc/handle_map_p.h"
#include "platform/mfc/wnd.h"

namespace {

thread_local HHOOK t_hook = nullptr;
thread_local int t_users = 0;
// CDialog::PreTranslateMessage hands the message to the dialog manager, which calls the
// filter again: that inner call lets it pass.
thread_local bool t_filtering = false;

// PreTranslateMessage of the window and each parent, innermost first.
BOOL PreTranslateInChain(MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h;) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(h); wnd && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (!(::GetWindowLongW(h, GWL_STYLE) & WS_CHILD))
            break;
        h = ::GetParent(h);
    }
    return FALSE;
}

LRESULT CALLBACK MessageFilterProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode != MSGF_DIALOGBOX || t_filtering || lParam == 0)
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    BOOL taken;
    {
        quillet::mfc::MessageScope scope;
        t_filtering = true;
        taken = PreTranslateInChain(reinterpret_cast<MSG*>(lParam));
        t_filtering = false;
    }
    return taken ? TRUE : ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

}  // namespace

namespace quillet::mfc {

ModalMessageFilter::ModalMessageFilter()
{
    if (t_users++ == 0)
        t_hook = ::SetWindowsHookExW(WH_MSGFILTER, &MessageFilterProc, nullptr, ::GetCurrentThreadId());
}

ModalMessageFilter::~ModalMessageFilter()
{
    if (--t_users == 0 && t_hook) {
        ::UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
}

}  // namespace quillet::mfc
