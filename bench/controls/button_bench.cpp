// Repaint of a composed image button on a real (offscreen) owner window, beside the
// bare block copy its paint is made of. Goal: a repaint under 50 microseconds.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <cstdlib>

#include "controls/gdip_button.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/dialog.h"
#include "platform/user/paint.h"
#include "platform/user/registry_p.h"
#include "platform/user/startup_p.h"

namespace {

constexpr UINT kHostTemplate = 60100;

class CHostDlg : public CDialog {
public:
    CHostDlg() : CDialog(kHostTemplate) {}
    CGdipButton m_btnClose;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, 1010, m_btnClose);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        MoveWindow(0, 0, 200, 80);
        m_btnClose.MoveWindow(140, 0, 43, 18);
        m_btnClose.LoadStateImages(135, 133, 131);
        PostMessage(WM_APP);
        return TRUE;
    }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CBrush brush(RGB(66, 113, 201));
        CRect rc;
        GetClientRect(rc);
        dc.FillRect(rc, &brush);
    }
    afx_msg LRESULT OnRun(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_APP, &CHostDlg::OnRun)
END_MESSAGE_MAP()

QWidget* g_button = nullptr;

// One repaint through the window layer, rendered into an image as the screen would
// get it: the paint cycle, the colour request (answered at once: the looks are
// ready), the owner-draw request, the block copy, and the surface onto the image.
void BM_ButtonRepaint(benchmark::State& state)
{
    // At the screen's scale (QT_SCALE_FACTOR), as the backing store would hold it.
    const qreal ratio = g_button->devicePixelRatioF();
    QImage target((QSizeF(g_button->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::transparent);
    for (auto _ : state)
        g_button->render(&target);
    state.counters["scale"] = ratio;
    // The normal look is opaque everywhere: a repaint that drew nothing shows here.
    if (target.pixel(qRound(5 * ratio), qRound(9 * ratio)) != qRgb(66, 113, 201))
        state.SkipWithError("the button did not paint its normal look");
}
BENCHMARK(BM_ButtonRepaint)->Unit(benchmark::kMicrosecond);

// The block copy alone: a picture of the close button's size between two contexts.
void BM_PictureCopy(benchmark::State& state)
{
    CDC src, dst;
    src.CreateCompatibleDC(nullptr);
    dst.CreateCompatibleDC(nullptr);
    CBitmap a, b;
    a.CreateCompatibleBitmap(&src, 43, 18);
    b.CreateCompatibleBitmap(&dst, 43, 18);
    CBitmap* pa = src.SelectObject(&a);
    CBitmap* pb = dst.SelectObject(&b);
    for (auto _ : state)
        dst.BitBlt(0, 0, 43, 18, &src, 0, 0, SRCCOPY);
    src.SelectObject(pa);
    dst.SelectObject(pb);
}
BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.benchmark_name() == "BM_ButtonRepaint" && !r.error_occurred)
                repaintMicros = r.GetAdjustedRealTime();
    }
    double repaintMicros = -1;
};

int g_argc = 0;
char** g_argv = nullptr;
int g_status = 0;

LRESULT CHostDlg::OnRun(WPARAM, LPARAM)
{
    QWidget* dialog = quillet::user::Lookup(m_hWnd)->widget;
    g_button = quillet::user::Lookup(m_btnClose.m_hWnd)->widget;
    dialog->grab();  // the first paint composes the looks over the owner's background
    benchmark::Initialize(&g_argc, g_argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.repaintMicros >= 0) {
        std::printf("button repaint at %gx: %.1f us (goal: under 50 us)\n", g_button->devicePixelRatioF(),
                    reporter.repaintMicros);
        g_status = reporter.repaintMicros < 50 ? 0 : 1;
    } else {
        std::printf("button repaint: not measured\n");
        g_status = 1;
    }
    EndDialog(0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_argc = argc;
    g_argv = argv;
    quillet::user::InstallFontSubstitutions();
    QApplication app(argc, argv);
    quillet::user::StartApplication();
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        CHostDlg dlg;
        dlg.DoModal();
    }
    Gdiplus::GdiplusShutdown(token);
    return g_status;
}
