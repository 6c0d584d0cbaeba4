// The Win32 API the program is written against, in one include: the kernel, windows
// and dialogs, GDI, the shell and its path functions, the common controls and the
// accessibility annotations. On Windows the system's own headers; on Linux the layer
// of this folder, which declares the same names with the same meaning.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tchar.h>
// The folder separator with which the program joins a folder and a name pattern.
constexpr WCHAR kPathSeparator = L'\\';
// windowsx.h would bring these two, and with them macros named like the framework's
// members (SubclassWindow), so they are spelled out here.
#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#endif
#else
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/find.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/iocp.h"
#include "platform/kernel/path.h"
#include "platform/kernel/performance_counter.h"
#include "platform/kernel/process.h"
#include "platform/kernel/strings.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/virtual_memory.h"
#include "platform/user/dragdrop.h"
#include "platform/user/oleacc.h"
#include "platform/user/paint.h"
#include "platform/user/resource.h"
#include "platform/user/shell.h"
#include "platform/user/window.h"
#endif
