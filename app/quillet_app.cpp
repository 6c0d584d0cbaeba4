#include "app/quillet_app.h"

#include "app/quillet_dlg.h"
#include "platform/gdiplus.h"
#include "platform/win32.h"

BEGIN_MESSAGE_MAP(CQuilletApp, CWinAppEx)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CQuilletApp::CQuilletApp() : CWinAppEx(TRUE), m_gdiplusToken(0) {}

CQuilletApp::~CQuilletApp() = default;

// The one application object, made before the entry point runs.
CQuilletApp theApp;

BOOL CQuilletApp::InitInstance()
{
    Gdiplus::GdiplusStartupInput gdiplusStartupInput;
    gdiplusStartupInput.GdiplusVersion = 1;
    gdiplusStartupInput.DebugEventCallback = nullptr;
    gdiplusStartupInput.SuppressBackgroundThread = FALSE;
    gdiplusStartupInput.SuppressExternalCodecs = FALSE;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusStartupInput, nullptr);

    CWinAppEx::InitInstance();

    // Only names the key: this program stores no settings.
    SetRegistryKey(_T("应用程序向导生成的本地应用程序"));

    CQuilletDlg dlg;
    m_pMainWnd = &dlg;

    // Index 0 is the program's own path, never a file to hash.
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv) {
        for (int i = 1; i < argc; ++i)
            dlg.m_initialPaths.push_back(CString(argv[i]));
    }
    ::LocalFree(argv);

    dlg.DoModal();

    // The window object ends with this scope: its worker stops and its images go
    // before GDI+ is shut down in ExitInstance.
    m_pMainWnd = nullptr;
    return FALSE;
}

int CQuilletApp::ExitInstance()
{
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    return CWinAppEx::ExitInstance();
}
