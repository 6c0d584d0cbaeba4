/*
 * Keeps the first application object constructed as the process-wide one and lets AfxWinMain drive
 * it through the virtual InitInstance, Run and ExitInstance. The object must therefore exist
 * before AfxWinMain runs, as a global one does.
 */
#include "platform/mfc/app.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleW(nullptr); }
HINSTANCE AfxGetInstanceHandle() { return ::GetModuleHandleW(nullptr); }

int AfxWinMain(HINSTANCE, HINSTANCE, LPTSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName)
{
    // A second object constructed while the first lives leaves g_app alone, and its destructor
    // then clears nothing.
    if (!g_app)
        g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() { return ExitInstance(); }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    // Only the name is kept: this program reads and writes no settings.
    m_strRegistryKey = lpszRegistryKey;
    // Points into m_strRegistryKey, so the member is assigned first and the pointer holds only
    // until that string next changes.
    m_pszRegistryKey = m_strRegistryKey.GetString();
}

void CWinApp::OnHelp() {}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinAppEx::CWinAppEx(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}
