#include "digest/md5_gui_progress.h"

#include "platform/win32.h"

void CMd5GuiProgress::Reset()
{
    ::SendMessageW(m_hWndProgressCtrl, PBM_SETPOS, 0, 0);
}

// Passed on unchanged: the digester already keeps to 0..1000.
void CMd5GuiProgress::SetProgress(int permille)
{
    ::SendMessageW(m_hWndProgressCtrl, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
}
