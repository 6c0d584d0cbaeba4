// What the window tests of the program share: a modal window driven by a script of
// steps on its own thread, input as Qt delivers it, and files to hash.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/geometry.h"
#include "platform/mfc/dialog.h"

class QWidget;

namespace apptest {

// One step of a script: called every few milliseconds on the window's thread until it
// returns true, then the next step starts.
using Step = std::function<bool()>;

// Runs the dialog modally through the steps, as the application's main window. The
// window should end during or after the last step (a step may end it, or end it
// through input); a script that has not finished, or a window still open, after
// `deadlineMs` fails the test and ends the window with -2. Returns DoModal's code.
INT_PTR RunScript(CDialog& dlg, std::vector<Step> steps, int deadlineMs = 20000);
// A step that waits `ms` milliseconds.
Step Pause(int ms);

QWidget* WidgetOf(HWND hwnd);
// The modal window on top (the About window while it is open), or null.
HWND TopModal();
// A point given in the dialog units of the window, in the window's pixels.
CPoint DluToPixels(HWND hDlg, int x, int y);

// Left button pressed and released at `pos` of the top-level window, delivered through
// the window as the platform's input is (to the widget that takes clicks there).
void ClickAt(HWND hTop, CPoint pos);

std::u16string WindowText(HWND hwnd);

// A fresh folder for the files of one test, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path File(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

// MD5 of `data` as 32 upper-case digits (OpenSSL).
std::u16string Md5Upper(const std::string& data);
// A path as the window gets it (lossless UTF-16).
std::u16string Wide(const std::filesystem::path& p);

}  // namespace apptest
