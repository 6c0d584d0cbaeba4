// The owner window of the image button tests: a dialog of the test template 60100
// that paints a picture of the test's over its whole client area (the background the
// buttons capture) and, once it is up, runs the test's script and ends with 0.
#pragma once

#include <QtGui/QImage>

#include "platform/mfc/dialog.h"

class QWidget;

class CButtonHostDlg : public CDialog {
public:
    explicit CButtonHostDlg(const QImage& background);
    ~CButtonHostDlg() override;

    // Paints `background` from the next paint on (the window keeps its size).
    void SetBackground(const QImage& background);

protected:
    // Sizes the window to the background and queues the script; a test's dialog places
    // and loads its buttons after calling it.
    BOOL OnInitDialog() override;
    virtual void RunScript() = 0;

    afx_msg void OnPaint();
    afx_msg LRESULT OnRun(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    HBITMAP m_hBackground;
    int m_cx, m_cy;
};

// A background of `width` x `height` whose every pixel is `colourAt` it: with every
// pixel different, a shift or a wrong offset shows.
QImage PaintedBackground(int width, int height, QRgb (*colourAt)(int x, int y));

// The widget that shows a window.
QWidget* Widget(HWND hwnd);

// The window as the screen shows it, in device pixels, once pending events are done.
QImage Grab(CDialog& dlg);
