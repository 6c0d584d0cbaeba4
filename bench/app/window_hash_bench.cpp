// One large file hashed through the real main window, against the digester alone.
// Reports the longest time the window's thread went without serving its event loop
// while the file was hashed, and the time to the result line against Md5File with
// silent sinks on the same file (what md5file-bench does), run alternately.
//   window-hash-bench [FILE] [RUNS]
// Without FILE, a 1 GiB file of pseudo-random bytes is made once in the temporary
// folder and kept for later runs. Any Qt platform: offscreen by default, or the real
// X server (QT_QPA_PLATFORM=xcb, e.g. under xvfb-run).
#include <time.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "app/quillet_dlg.h"
#include "digest/md5file.h"
#include "platform/base/encoding.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/startup_p.h"

namespace {

class SilentProgress : public CMd5Progress {
public:
    void Reset() override {}
    void SetProgress(int) override {}
};

class KeptResult : public CMd5Interface {
public:
    void OnResult(LPCWSTR, LPCWSTR md5Text) override { m_text = md5Text; }
    std::u16string m_text;
};

std::filesystem::path MakeFile()
{
    auto path = std::filesystem::temp_directory_path() / "quillet-bench-1GiB.bin";
    const std::uintmax_t size = 1ull << 30;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == size)
        return path;
    std::fprintf(stderr, "making %s\n", path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(6);
    std::vector<std::uint64_t> block((1 << 20) / 8);
    for (std::uintmax_t done = 0; done < size; done += 1 << 20) {
        for (auto& v : block)
            v = random();
        out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
    return path;
}

double ReferenceSeconds(const std::u16string& path, std::u16string* md5)
{
    SilentProgress progress;
    KeptResult result;
    Md5StopFlag stop{0};
    QElapsedTimer clock;
    clock.start();
    Md5File(&progress, path.c_str(), &result, &stop);
    *md5 = result.m_text;
    return clock.nsecsElapsed() / 1e9;
}

// CPU time of the calling thread: on a busy machine a long gap between ticks may be
// time the thread waited for a processor, not time it spent blocked in its own work.
qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct WindowRun {
    double seconds = 0;
    double longestBlockMs = 0;
    double p999BlockMs = 0;
    double longestBusyMs = 0;  // the thread's own CPU time within the longest-busy gap
    std::u16string line;
};

WindowRun ThroughWindow(const std::u16string& path)
{
    WindowRun run;
    CQuilletDlg dlg;
    dlg.m_initialPaths.push_back(CString(path.c_str()));

    // A tick every millisecond: the gaps between ticks are the times the thread was
    // busy elsewhere (handlers, the worker's messages, painting).
    std::vector<qint64> gaps;
    qint64 lastCpu = -1, longestBusy = 0;
    QElapsedTimer clock, sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        qint64 cpu = ThreadCpuNs();
        if (sinceTick.isValid()) {
            gaps.push_back(sinceTick.nsecsElapsed());
            longestBusy = std::max(longestBusy, cpu - lastCpu);
        }
        lastCpu = cpu;
        sinceTick.restart();
        if (clock.elapsed() > 600000) {
            std::fprintf(stderr, "window-hash-bench: no result after 10 minutes\n");
            ticker.stop();
            dlg.EndDialog(0);
            return;
        }
        HWND box = ::GetDlgItem(dlg.m_hWnd, IDC_EDIT_RESULT);
        if (box && ::GetWindowTextLengthW(box) > 0) {
            run.seconds = clock.nsecsElapsed() / 1e9;
            std::u16string text(static_cast<size_t>(::GetWindowTextLengthW(box)) + 1, u'\0');
            text.resize(static_cast<size_t>(::GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
            run.line = text;
            ticker.stop();
            dlg.EndDialog(0);
        }
    });
    clock.start();
    ticker.start();
    dlg.DoModal();
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        run.longestBlockMs = gaps.back() / 1e6;
        run.p999BlockMs = gaps[gaps.size() * 999 / 1000] / 1e6;
    }
    run.longestBusyMs = longestBusy / 1e6;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::filesystem::path file = argc > 1 && *argv[1] ? std::filesystem::path(argv[1]) : MakeFile();
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(stderr, "window-hash-bench: %s is not a file\n", file.c_str());
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::u16string path = Utf16FromNative(file.native());

    quillet::user::InstallFontSubstitutions();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    quillet::user::StartApplication();
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);

    std::vector<double> reference, window, blocks;
    for (int i = 0; i < runs; ++i) {
        std::u16string md5;
        reference.push_back(ReferenceSeconds(path, &md5));
        WindowRun w = ThroughWindow(path);
        window.push_back(w.seconds);
        blocks.push_back(w.longestBlockMs);
        bool same = w.line.rfind(md5 + u"\t", 0) == 0;
        std::printf("run %d: Md5File %.3f s, window %.3f s (%+.1f%%), longest block of the window's thread "
                    "%.2f ms (99.9th percentile %.2f ms; most CPU time of its own between two ticks %.2f ms)%s\n",
                    i + 1, reference.back(), w.seconds, 100.0 * (w.seconds / reference.back() - 1), w.longestBlockMs,
                    w.p999BlockMs, w.longestBusyMs, same ? "" : "  RESULT DIFFERS");
    }
    std::sort(reference.begin(), reference.end());
    std::sort(window.begin(), window.end());
    double refMedian = reference[reference.size() / 2], winMedian = window[window.size() / 2];
    // The fastest runs are the ones least disturbed by the rest of the machine.
    std::printf("median: Md5File %.3f s, through the window %.3f s, ratio %.3f; fastest: %.3f s and %.3f s, ratio "
                "%.3f (goal: within 5%%); longest block %.2f ms, shortest of the runs' longest %.2f ms (goal: under "
                "20 ms)\n",
                refMedian, winMedian, winMedian / refMedian, reference.front(), window.front(),
                window.front() / reference.front(), *std::max_element(blocks.begin(), blocks.end()),
                *std::min_element(blocks.begin(), blocks.end()));
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
