// The window side of the result sink: each finished digest becomes the first line of
// the main window's result box.
#include "app/quillet_dlg.h"
#include "platform/win32.h"

namespace {

// A Linux file name may hold a carriage return or a line feed. Shown as they are they
// would split one result over two lines of the box, and a copy of the box would no
// longer read one line per file; the visible control-picture symbols keep the line
// whole and still show what the name holds.
CString NameForLine(LPCWSTR name)
{
    CString shown;
    for (LPCWSTR p = name; *p; ++p) {
        if (*p == _T('\r'))
            shown += static_cast<WCHAR>(0x240D);
        else if (*p == _T('\n'))
            shown += static_cast<WCHAR>(0x240A);
        else
            shown += *p;
    }
    return shown;
}

}  // namespace

// Runs on the hash worker. The line is handed to the box, which puts it in on its own
// thread; the worker goes on to the next file. The worker may use the box object
// itself: it is a member of this window, whose destructor stops the worker before any
// member goes, and PrependLine reads nothing of it that the window's thread changes
// without its lock (the window handle it posts to is its own copy, cleared under that
// lock when the box goes).
void CQuilletDlg::OnResult(LPCWSTR path, LPCWSTR md5Text)
{
    CString strLine;
    strLine.Format(_T("%s\t%s"), md5Text, NameForLine(::PathFindFileNameW(path)).GetString());
    m_edtResult.PrependLine(strLine);
}
