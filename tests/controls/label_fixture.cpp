/*
 * Puts labels into a real popup window and turns what they draw into pixels that tests can count.
 * The constructor creates the window from a dialog template, lets the parent object take over its
 * messages, then attaches one label to each static control. Tests send mouse input through the Qt
 * window behind it and cut label images out of a grab of the whole client area. Render draws
 * references with GDI calls into a memory bitmap, and both sides end up as RGB32 images for the
 * comparing helpers.
 */
#include "label_fixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QPixmap>
#include <QtGui/QWindow>
#include <QtTest/qtestmouse.h>
#include <QtTest/qtestsystem.h>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/dialog_p.h"
#include "platform/user/dialog_template.h"
#include "platform/user/paint.h"
#include "platform/user/registry_p.h"

namespace labeltest {

BEGIN_MESSAGE_MAP(CTestParent, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

LRESULT CTestParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam points at the sender's structure, which is good only while the message is handled, so
    // the header is copied.
    if (message == WM_NOTIFY && lParam)
        m_notifies.push_back({wParam, *reinterpret_cast<const NMHDR*>(lParam)});
    return CWnd::WindowProc(message, wParam, lParam);
}

void CTestParent::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(rc);
    CBrush brush(m_crFill);
    dc.FillRect(rc, &brush);
}

BOOL CTestParent::OnEraseBkgnd(CDC*) { return TRUE; }

void CTestParent::OnLButtonDown(UINT, CPoint) { ++m_nClicks; }

LRESULT CTestLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        ++m_nTimerTicks;
    return CLabel::WindowProc(message, wParam, lParam);
}

LabelWindow::LabelWindow(QSize client, const std::vector<Placement>& labels)
{
    // The dialog font of the program's own windows, so labels start as they do there.
    DialogTemplate tmpl;
    tmpl.style = WS_POPUP | DS_SETFONT;
    // Template sizes are in dialog units, which depend on the font, so these are placeholders
    // until MoveWindow sets pixels.
    tmpl.cx = 10;
    tmpl.cy = 10;
    tmpl.pointSize = 9;
    tmpl.weight = 400;
    tmpl.charSet = 1;
    tmpl.faceName = u"MS Shell Dlg";
    for (size_t i = 0; i < labels.size(); ++i) {
        DialogItemTemplate item;
        item.className = u"Static";
        item.text = labels[i].text;
        item.id = ControlId(i);
        item.cx = 1;
        item.cy = 1;
        item.style = WS_CHILD | WS_VISIBLE | labels[i].style;
        tmpl.items.push_back(item);
    }
    // The handle comes in as an argument because m_hDlg is assigned only after the call returns.
    m_hDlg = quillet::user::CreateDialogFromTemplate(tmpl, nullptr, [this](HWND hwnd) { m_parent.SubclassWindow(hwnd); });
    if (!m_hDlg) {
        ADD_FAILURE() << "no window from the test template";
        return;
    }
    ::MoveWindow(m_hDlg, 40, 40, client.width(), client.height(), TRUE);
    for (size_t i = 0; i < labels.size(); ++i) {
        // Each label sits behind its own pointer, so its address stays the same while the vector
        // grows.
        m_labels.push_back(std::make_unique<CTestLabel>());
        EXPECT_TRUE(m_labels.back()->SubclassDlgItem(static_cast<UINT>(ControlId(i)), &m_parent));
        const QRect& r = labels[i].rect;
        m_labels.back()->MoveWindow(r.x(), r.y(), r.width(), r.height(), TRUE);
        m_rects.push_back(r);
    }
    ::ShowWindow(m_hDlg, SW_SHOW);
    if (QWindow* window = Window()) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
}

LabelWindow::~LabelWindow()
{
    // The labels and the parent are members and outlive this body, so the objects still exist
    // while their windows are destroyed.
    if (m_hDlg && ::IsWindow(m_hDlg))
        ::DestroyWindow(m_hDlg);
    QCoreApplication::processEvents();
}

QWindow* LabelWindow::Window() const
{
    quillet::user::WindowRecord* rec = quillet::user::Lookup(m_hDlg);
    return rec ? rec->widget->windowHandle() : nullptr;
}

QImage LabelWindow::Grab() const
{
    quillet::user::WindowRecord* rec = quillet::user::Lookup(m_hDlg);
    if (!rec)
        return QImage();
    QImage image = rec->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

QImage LabelWindow::GrabLabel(size_t i) const { return Grab().copy(m_rects[i]); }

void LabelWindow::Repaint(size_t i)
{
    ::RedrawWindow(Control(i), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void LabelWindow::Click(size_t i, QPoint at)
{
    // (-1, -1) stands for the centre: a 100 by 20 label is clicked at (50, 10).
    if (at == QPoint(-1, -1))
        at = QPoint(m_rects[i].width() / 2, m_rects[i].height() / 2);
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, m_rects[i].topLeft() + at);
    QCoreApplication::processEvents();
}

void LabelWindow::MoveMouseOver(size_t i) { MoveMouseTo(m_rects[i].center()); }

void LabelWindow::MoveMouseTo(QPoint clientPos)
{
    QTest::mouseMove(Window(), clientPos);
    QCoreApplication::processEvents();
}

QImage Render(QSize size, const std::function<void(CDC& dc, CRect rc)>& draw)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, size.width(), size.height());
    CBitmap* pOld = dc.SelectObject(&bmp);
    draw(dc, CRect(0, 0, size.width(), size.height()));
    // The bitmap has to leave the context first, because bmp is destroyed before dc.
    dc.SelectObject(pOld);
    return BitmapPixels(bmp);
}

QImage BitmapPixels(HBITMAP hbm)
{
    QImage* image = quillet::gdi::BitmapImage(hbm);
    return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

int CountDifferent(const QImage& a, const QImage& b, int tolerance)
{
    // Unequal sizes give more than any pixel count could: 100 by 30 against 150 by 30 gives 4501.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height()) + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++n;
        }
    }
    return n;
}

int CountColour(const QImage& image, COLORREF colour)
{
    // COLORREF keeps red in its low byte and QRgb in its third, so the channels are repacked: red,
    // 0x0000FF, becomes 0xFFFF0000.
    const QRgb want = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

COLORREF PixelAt(const QImage& image, int x, int y)
{
    QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds returns true without
        // processing any event.
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

}  // namespace labeltest
