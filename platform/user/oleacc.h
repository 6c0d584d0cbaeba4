// Accessibility annotations. Screen readers learn each window's role, name, state and
// value from its class (a button says it is a button and gives its text as its name);
// a control that draws itself and acts as something else annotates its window with the
// role it really plays, through the platform's dynamic annotation service: a property
// set on the window's client object.
#pragma once

#include "platform/base/com.h"
#include "platform/base/types.h"

// The roles a window can be annotated with: a text that opens something when clicked.
constexpr LONG ROLE_SYSTEM_LINK = 0x1E;

constexpr LONG OBJID_CLIENT = static_cast<LONG>(0xFFFFFFFC);
constexpr LONG CHILDID_SELF = 0;

// A value of a property: only whole numbers are carried.
using VARTYPE = WORD;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        LONGLONG llVal;
    };
};
inline void VariantInit(VARIANT* pvarg) { *pvarg = VARIANT{}; }

using MSAAPROPID = GUID;
// The role property: a VT_I4 ROLE_SYSTEM_* value.
extern const MSAAPROPID PROPID_ACC_ROLE;

extern const CLSID CLSID_AccPropServices;
extern const IID IID_IAccPropServices;

// The annotation service (CoCreateInstance with CLSID_AccPropServices). A window's
// annotations last as long as the window, or until they are cleared.
struct IAccPropServices {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Only PROPID_ACC_ROLE with ROLE_SYSTEM_LINK, on OBJID_CLIENT / CHILDID_SELF, is
    // understood; anything else is E_INVALIDARG.
    virtual HRESULT SetHwndProp(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, VARIANT var) = 0;
    virtual HRESULT ClearHwndProps(HWND hwnd, DWORD idObject, DWORD idChild, const MSAAPROPID* paProps, int cProps) = 0;

protected:
    virtual ~IAccPropServices() = default;
};
