// GDI+ in one include: on Windows the system's, on Linux the layer's over Qt. Both
// declare the flat classes in namespace Gdiplus, over the COM streams of objidl.
#pragma once

#include "platform/win32.h"

#if defined(_WIN32)
#include <gdiplus.h>
#else
#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/objidl.h"
#endif
