// The application object: starts GDI+, names the framework's registry key, hands the
// paths of the command line to the main window and runs it modally. Everything the
// program does happens while that window is up; no message loop of the framework's
// own ever runs.
#pragma once

#include "platform/mfc/app.h"

class CQuilletApp : public CWinAppEx {
public:
    CQuilletApp();
    ~CQuilletApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    ULONG_PTR m_gdiplusToken;
};

extern CQuilletApp theApp;
