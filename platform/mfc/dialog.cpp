// CDialog: the modal dialog over the system's dialog box, and data exchange.
#include "platform/mfc/dialog.h"

#include "platform/mfc/app.h"
#include "platform/mfc/msg_filter_p.h"

namespace {

// The dialog procedure is where the object meets its window: at WM_INITDIALOG, the
// first message the dialog manager hands over, with the object as its parameter.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* pDlg = reinterpret_cast<CDialog*>(lParam);
    // The object's own default processing of WM_INITDIALOG ends up here too; it is in
    // place already, and there is nothing more to do.
    if (pDlg == nullptr || CWnd::FromHandlePermanent(hWnd) != nullptr)
        return FALSE;
    if (!pDlg->Attach(hWnd))
        return FALSE;
    pDlg->SetSubclassed();
    // This WM_INITDIALOG reached the window before the object did: it goes once more,
    // the way every later message goes, through the object's message map.
    return static_cast<INT_PTR>(::SendMessageW(hWnd, WM_INITDIALOG, wParam, lParam));
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!h)
        Fail();
    return h;
}

void CDataExchange::Fail() { m_bFailed = TRUE; }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!pDX || rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h && !rControl.SubclassWindow(h))
        pDX->Fail();
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    // Without a parent the dialog is owned by the application's main window, as the
    // framework does, whichever window happens to be active; the system disables the
    // owner while this one runs. A child window owns nothing: its top-level window does.
    CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND owner = pOwner ? pOwner->m_hWnd : nullptr;
    if (owner)
        owner = ::GetAncestor(owner, GA_ROOT);
    m_nModalResult = -1;
    INT_PTR result;
    {
        quillet::mfc::ModalMessageFilter filter;
        result = ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDHelp), owner, &AfxDlgProc,
                                   reinterpret_cast<LPARAM>(this));
    }
    // The window's last message let the object go; one the system never made whole
    // (a failed creation after WM_INITDIALOG) is let go here.
    if (m_hWnd)
        Detach();
    m_nModalResult = result;
    return result;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_SYSKEYUP && m_hWnd)
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::CheckAutoCenter() { return (GetStyle() & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) ? FALSE : TRUE; }

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()
