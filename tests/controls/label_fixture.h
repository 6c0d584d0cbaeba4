// What the label tests share: a popup window that paints itself one known colour and
// records what reaches it, holding static controls subclassed by labels; grabbing its
// pixels; and reference drawings made with the same GDI calls into a bitmap.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/label.h"

class QWidget;
class QWindow;

namespace labeltest {

// The parent's own colour, chosen to be like nothing a label paints.
constexpr COLORREF kParentColour = RGB(255, 0, 255);

class CTestParent : public CWnd {
public:
    struct Notify {
        WPARAM wParam;
        NMHDR hdr;
    };
    COLORREF m_crFill = kParentColour;
    int m_nClicks = 0;
    std::vector<Notify> m_notifies;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// A label whose font description, font and gradient drawing the tests can reach, and
// which counts its timer ticks.
class CTestLabel : public CLabel {
public:
    using CLabel::DrawGradient;
    using CLabel::m_font;
    using CLabel::m_lf;
    int m_nTimerTicks = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

struct Placement {
    DWORD style;  // static styles (SS_*); WS_CHILD | WS_VISIBLE are added
    std::u16string text;
    QRect rect;  // in the parent's client pixels
};

// A shown popup of the given client size with one label per placement (control ids
// 1001, 1002, ... in order), each bound to its control as DDX_Control binds it.
class LabelWindow {
public:
    LabelWindow(QSize client, const std::vector<Placement>& labels);
    ~LabelWindow();
    LabelWindow(const LabelWindow&) = delete;
    LabelWindow& operator=(const LabelWindow&) = delete;

    HWND Dialog() const { return m_hDlg; }
    HWND Control(size_t i) const { return m_labels[i]->m_hWnd; }
    static int ControlId(size_t i) { return 1001 + static_cast<int>(i); }
    CTestLabel& Label(size_t i) { return *m_labels[i]; }
    CTestParent& Parent() { return m_parent; }
    QRect Rect(size_t i) const { return m_rects[i]; }

    // The client area with everything on it, as the user sees it.
    QImage Grab() const;
    // The same, cut to label i.
    QImage GrabLabel(size_t i) const;
    // Repaints label i now, as the user interface would after an invalidation.
    void Repaint(size_t i);

    // Real mouse input at a point of label i (the centre by default), through the
    // top-level window as the window system delivers it.
    void Click(size_t i, QPoint at = QPoint(-1, -1));
    void MoveMouseOver(size_t i);
    void MoveMouseTo(QPoint clientPos);
    QWindow* Window() const;

private:
    HWND m_hDlg = nullptr;
    CTestParent m_parent;
    std::vector<std::unique_ptr<CTestLabel>> m_labels;
    std::vector<QRect> m_rects;
};

// Draws with `draw` into a new bitmap of `size` and returns its pixels (RGB32).
QImage Render(QSize size, const std::function<void(CDC& dc, CRect rc)>& draw);

// The pixels of a bitmap (RGB32).
QImage BitmapPixels(HBITMAP hbm);

// Pixels whose channels differ by more than `tolerance` (antialiased text composed
// over a parent may round differently from text drawn straight onto it).
int CountDifferent(const QImage& a, const QImage& b, int tolerance = 2);
// Pixels of exactly this colour.
int CountColour(const QImage& image, COLORREF colour);
COLORREF PixelAt(const QImage& image, int x, int y);

// Processes events for up to `ms` milliseconds or until `done` holds; returns done().
bool WaitFor(const std::function<bool()>& done, int ms = 3000);

}  // namespace labeltest
