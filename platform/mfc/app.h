// The framework's application object and the process entry point.
//
// The program defines exactly one global CWinApp-derived object. The layer's entry
// point (main, in app.cpp) installs the platform's font substitutions, creates the
// Qt application, calls InitInstance, runs the message loop only if InitInstance
// returned TRUE, then calls ExitInstance and returns its result.
#pragma once

#include "platform/mfc/wnd.h"

constexpr UINT ID_HELP = 0xE146;  // 57670, the framework's Help command

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();  // TRUE
    virtual int ExitInstance();   // 0
    // The message loop until the main window is gone or the application quits.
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
