// The framework's dialog: a window built from a dialog template resource, run
// modally, with data exchange binding control objects to the template's controls.
#pragma once

#include "platform/mfc/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    // The control nIDC of the dialog; nullptr (and the exchange fails) when missing.
    HWND PrepareCtrl(int nIDC);
    // Marks the exchange failed; UpdateData then returns FALSE.
    void Fail();
    BOOL m_bFailed = FALSE;
};

// Binds rControl to control nIDC of the dialog once: the object subclasses the
// template's control (PreSubclassWindow first, then its messages go to the object).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Creates the window from the template (owned by pParentWnd, or by the application's
    // main window, AfxGetMainWnd), runs WM_INITDIALOG, shows it, disables the owner
    // and runs a modal loop until EndDialog; then re-enables the owner, destroys the
    // window and returns the code. -1 when the window cannot be created.
    virtual INT_PTR DoModal();
    // Ends the modal loop with nResult (the window is destroyed by DoModal).
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();  // UpdateData(FALSE); TRUE
    virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    BOOL PreTranslateMessage(MSG* pMsg) override;  // Enter, Esc and Tab of the dialog manager
    // Not a dialog the dialog manager places itself (DS_CENTER, DS_CENTERMOUSE, DS_ABSALIGN).
    BOOL CheckAutoCenter() override;

    UINT m_nIDHelp = 0;  // the template id
    CWnd* m_pParentWnd = nullptr;
    INT_PTR m_nModalResult = -1;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
