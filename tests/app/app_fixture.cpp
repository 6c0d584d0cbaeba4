/*
 * Drives a modal window from a timer that ticks inside the window's own event loop, so test code
 * runs between the events the window handles. RunScript starts the timer and blocks in DoModal,
 * while each tick polls the current step. The other helpers give steps a way to find windows,
 * click in them and prepare files. Runs share one application object, whose main window is swapped
 * for the run and put back afterwards.
 */
#include "tests/app/app_fixture.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/base/encoding.h"
#include "platform/mfc/app.h"
#include "platform/user/dialog_p.h"
#include "platform/user/registry_p.h"

namespace apptest {

namespace {
// The application object the program has (its own is in quillet_app.cpp, which the
// tests do not link).
CWinApp g_app;
}  // namespace

INT_PTR RunScript(CDialog& dlg, std::vector<Step> steps, int deadlineMs)
{
    // The window is the application's main window while it runs, as InitInstance makes
    // it: a dialog opened without a parent is owned by it.
    CWnd* const mainBefore = g_app.m_pMainWnd;
    g_app.m_pMainWnd = &dlg;
    QElapsedTimer clock;
    size_t next = 0;
    bool failed = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (failed || !::IsWindow(dlg.m_hWnd))
            return;
        // A step that returns false is called again on the next tick. At most one step completes
        // per tick, so events it posted can be handled before the next.
        if (next < steps.size() && steps[next]())
            ++next;
        // Also reached when all steps are done but the window stays open; `failed` keeps the
        // report to one.
        if (clock.elapsed() > deadlineMs) {
            failed = true;
            ADD_FAILURE() << "the script was at step " << next << " of " << steps.size() << " after " << deadlineMs
                          << " ms, the window still open";
            // A nested modal window runs its own loop inside this one, so it is cancelled first to
            // let DoModal return.
            if (HWND top = TopModal(); top && top != dlg.m_hWnd)
                CWnd::FromHandle(top)->SendMessage(WM_COMMAND, IDCANCEL);
            dlg.EndDialog(-2);
        }
    });
    clock.start();
    timer.start();
    INT_PTR result = dlg.DoModal();
    timer.stop();
    g_app.m_pMainWnd = mainBefore;
    EXPECT_EQ(next, steps.size()) << "the window ended before its script did";
    return result;
}

Step Pause(int ms)
{
    // Copies of the step share this clock, which starts at the first call, not when the script is
    // built.
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock, ms] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed() >= ms;
    };
}

QWidget* WidgetOf(HWND hwnd)
{
    quillet::user::WindowRecord* rec = quillet::user::Lookup(hwnd);
    return rec ? rec->widget : nullptr;
}

HWND TopModal()
{
    return quillet::user::ActiveModalDialog();
}

CPoint DluToPixels(HWND hDlg, int x, int y)
{
    // Both corners hold the same point, so the mapped left and top are its pixels.
    RECT r{x, y, x, y};
    ::MapDialogRect(hDlg, &r);
    return CPoint(r.left, r.top);
}

void ClickAt(HWND hTop, CPoint pos)
{
    QWidget* w = WidgetOf(hTop);
    ASSERT_TRUE(w && w->windowHandle());
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(pos.x, pos.y));
}

std::u16string WindowText(HWND hwnd)
{
    int n = ::GetWindowTextLengthW(hwnd);
    // One extra unit for the terminating null: "abc" needs 4, and the resize cuts it back to 3.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    n = ::GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

TempDir::TempDir()
{
    // mkdtemp overwrites the X's in place, so the name is read only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-app-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::File(const std::string& relative, const std::string& content) const
{
    std::filesystem::path p = m_path / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

std::u16string Md5Upper(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: 0xAF gives "AF".
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::u16string Wide(const std::filesystem::path& p)
{
    return Utf16FromNative(p.native());
}

}  // namespace apptest
