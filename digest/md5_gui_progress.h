// The progress sink on the window side: moves the main window's progress bar. It is
// called on the hash worker; each report is a synchronous message to the bar, so the
// bar stands where the report puts it before the worker goes on.
//
// It holds the bar by its window handle, not by the control object: the object's
// handle is cleared on the window's thread when the window goes, while the worker may
// still report; a message to the handle of a bar that is gone simply does nothing.
#pragma once

#include "digest/md5_interfaces.h"

class CMd5GuiProgress : public CMd5Progress {
public:
    explicit CMd5GuiProgress(HWND hWndProgressCtrl) : m_hWndProgressCtrl(hWndProgressCtrl) {}

    void Reset() override;
    void SetProgress(int permille) override;

private:
    HWND m_hWndProgressCtrl;  // not owned
};
