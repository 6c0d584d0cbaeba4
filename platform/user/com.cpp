// The component object model's start and object creation. The layer offers one class:
// the accessibility annotation service.
#include "platform/base/com.h"

#include "platform/user/accessibility_p.h"

namespace {
// Counted per thread: a CoInitializeEx on one thread does not let another create objects.
thread_local int t_initialised = 0;
}

HRESULT CoInitializeEx(LPVOID, DWORD)
{
    // S_FALSE is a success code too, so a nested start needs its own CoUninitialize: after two
    // starts and one stop the count is 1 and creation still works.
    return t_initialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initialised > 0)
        --t_initialised;
}

HRESULT CoCreateInstance(REFCLSID rclsid, void* pUnkOuter, DWORD, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (t_initialised == 0)
        return CO_E_NOTINITIALIZED;
    if (pUnkOuter)
        return E_INVALIDARG;
    if (!(rclsid == CLSID_AccPropServices))
        return REGDB_E_CLASSNOTREG;
    if (!(riid == IID_IAccPropServices))
        return E_NOINTERFACE;
    // The object comes with one reference, which passes to the caller to release.
    IAccPropServices* services = quillet::user::NewAccPropServices();
    if (!services)
        return E_OUTOFMEMORY;
    *ppv = services;
    return S_OK;
}
