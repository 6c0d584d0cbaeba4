// Cross-thread SendMessageW round trip: a worker sends to a window of the
// user-interface thread, which serves it from its event loop. The reference, measured
// in the same run, is Qt's blocking queued call to an object of that thread. A message
// that only reads or changes the control's own state (an edit's length) is carried out
// on the worker itself; that is measured too.
//   QT_QPA_PLATFORM=offscreen build/bin/send-message-bench [rounds]
#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/user/dialog_p.h"
#include "platform/user/startup_p.h"
#include "platform/user/window.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    double median, p99, max;
};

Stats Summarise(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

// Runs `body` on a worker while this thread serves its event loop.
template <class Body>
std::vector<double> OnWorker(int rounds, Body body)
{
    std::vector<double> us;
    us.reserve(static_cast<size_t>(rounds));
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            body();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return us;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    quillet::user::InstallFontSubstitutions();
    QApplication app(argc, argv);
    quillet::user::StartApplication();
    int rounds = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;

    auto tmpl = ParseDialogTemplate(
        "STYLE 0x80080048\nRECT 0 0 100 50\nFONT 9 400 0 1 \"MS Shell Dlg\"\n"
        "CONTROL \"Edit\" \"some text\" 1004 5 5 80 11 0x50010880 0\n");
    HWND dlg = quillet::user::CreateDialogFromTemplate(*tmpl, nullptr, nullptr);
    HWND edit = GetDlgItem(dlg, 1004);

    QObject receiver;
    int served = 0;
    // Warm both paths up.
    OnWorker(200, [&] { SendMessageW(edit, WM_GETFONT, 0, 0); });
    OnWorker(200, [&] {
        QMetaObject::invokeMethod(&receiver, [&served] { ++served; }, Qt::BlockingQueuedConnection);
    });

    Stats send = Summarise(OnWorker(rounds, [&] { SendMessageW(edit, WM_GETFONT, 0, 0); }));
    Stats carried = Summarise(OnWorker(rounds, [&] { SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0); }));
    Stats reference = Summarise(OnWorker(rounds, [&] {
        QMetaObject::invokeMethod(&receiver, [&served] { ++served; }, Qt::BlockingQueuedConnection);
    }));
    std::vector<double> direct;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
        direct.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Stats same = Summarise(direct);

    std::printf("rounds %d\n", rounds);
    std::printf("SendMessageW cross-thread   median %7.2f us  p99 %7.2f us  max %8.2f us\n", send.median, send.p99,
                send.max);
    std::printf("  carried on the sender     median %7.2f us  p99 %7.2f us  max %8.2f us\n", carried.median,
                carried.p99, carried.max);
    std::printf("Qt blocking queued call     median %7.2f us  p99 %7.2f us  max %8.2f us\n", reference.median,
                reference.p99, reference.max);
    std::printf("SendMessageW same thread    median %7.2f us\n", same.median);
    std::printf("ratio cross-thread / reference (median) %.2f; goal: median < 40 us\n", send.median / reference.median);
    DestroyWindow(dlg);
    return 0;
}
