/*
 * Runs a test's script inside a live modal dialog that shows a given picture. Initialisation posts
 * a message whose handler calls the script and then ends the dialog. Free helpers build such
 * pictures and grab what the window displays.
 */
#include "tests/controls/button_host.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/user/registry_p.h"

BEGIN_MESSAGE_MAP(CButtonHostDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_APP, &CButtonHostDlg::OnRun)
END_MESSAGE_MAP()

CButtonHostDlg::CButtonHostDlg(const QImage& background)
    : CDialog(60100),
      m_hBackground(quillet::gdi::CreateBitmapFromImage(background)),
      m_cx(background.width()),
      m_cy(background.height())
{
}

CButtonHostDlg::~CButtonHostDlg() { ::DeleteObject(m_hBackground); }

// Swaps only the bitmap: the painted area stays m_cx by m_cy, and the caller must invalidate the
// window to see the change.
void CButtonHostDlg::SetBackground(const QImage& background)
{
    ::DeleteObject(m_hBackground);
    m_hBackground = quillet::gdi::CreateBitmapFromImage(background);
}

BOOL CButtonHostDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    MoveWindow(0, 0, m_cx, m_cy);
    // Posted, not sent, so an overriding OnInitDialog finishes its own setup before the script
    // runs.
    PostMessage(WM_APP);
    return TRUE;
}

void CButtonHostDlg::OnPaint()
{
    CPaintDC dc(this);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* pOld = mem.SelectObject(CBitmap::FromHandle(m_hBackground));
    dc.BitBlt(0, 0, m_cx, m_cy, &mem, 0, 0, SRCCOPY);
    // Deselects the background before mem is destroyed, leaving it free to be deleted later.
    mem.SelectObject(pOld);
}

LRESULT CButtonHostDlg::OnRun(WPARAM, LPARAM)
{
    RunScript();
    EndDialog(0);
    return 0;
}

QImage PaintedBackground(int width, int height, QRgb (*colourAt)(int x, int y))
{
    QImage img(width, height, quillet::gdi::kSurfaceFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, colourAt(x, y));
    return img;
}

QWidget* Widget(HWND hwnd) { return quillet::user::Lookup(hwnd)->widget; }

QImage Grab(CDialog& dlg)
{
    QCoreApplication::processEvents();
    // RGB32 pixels read back as opaque, so they compare equal to qRgb values.
    return Widget(dlg.m_hWnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
