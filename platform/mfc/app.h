// The framework's application object and its start.
//
// The program defines exactly one global CWinApp-derived object. The framework's
// entry point (wWinMain, winmain.cpp) runs AfxWinMain: InitInstance, the message loop
// only if InitInstance returned TRUE, then ExitInstance, whose result ends the process.
#pragma once

#include "platform/mfc/wnd.h"

constexpr UINT ID_HELP = 0xE146;  // 57670, the framework's Help command

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();  // TRUE
    virtual int ExitInstance();   // 0
    // The framework's own message loop. A program whose one window is modal runs that
    // window's loop inside InitInstance and returns FALSE, so it never comes here; this
    // subset has no loop of its own and ends the application at once (ExitInstance).
    virtual int Run();

    // Names the registry key of the profile functions; nothing is read or written.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;

    afx_msg void OnHelp();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strRegistryKey;
};

class CWinAppEx : public CWinApp {
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE);
    BOOL m_bResourceSmartUpdate;
};

// The one application object (nullptr before it is constructed).
CWinApp* AfxGetApp();
// The application's main window (its m_pMainWnd), or nullptr.
CWnd* AfxGetMainWnd();
// The module the program's resources are in, and the program's own (the same one).
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
// The framework's start of the application; -1 when there is no application object.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
