// The program's entry point, as the framework provides it: the application object was
// made before this runs, and AfxWinMain takes it from there.
#include "platform/mfc/app.h"

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
