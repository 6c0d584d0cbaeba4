// The whole pipeline on the real main window (offscreen): a folder of many small files
// goes through the queue, the worker, the digester, the sinks and the result box.
// Reports the time from the drop to the last line, the longest the window's thread
// went without running its event loop meanwhile (a 1 ms timer's longest gap), whether
// every line is in the box, and md5sum's time on the same files for comparison.
//
//   pipeline-bench [--files N] [--size BYTES] [--keep]
//   pipeline-bench --prepend [--files N] [--input]
//                                               N lines put on top of the result box alone,
//                                               then scrolled through; with --input, the
//                                               user clicks in the box, selects all and
//                                               copies every 50 ms meanwhile
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/quillet_dlg.h"
#include "bench/app/process_watch.h"
#include "bench/numbered_files.h"
#include "controls/read_only_edit.h"
#include "pipeline/job_queue.h"
#include "platform/base/encoding.h"
#include "platform/user/registry_p.h"
#include "platform/user/startup_p.h"

namespace {

class BenchDlg : public CQuilletDlg {
public:
    std::atomic<long> m_results{0};
    void Close()
    {
        ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BUTTON_CLOSE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDC_BUTTON_CLOSE)));
    }
    HWND Bar() const { return m_progress.m_hWnd; }
    HWND Box() const { return m_edtResult.m_hWnd; }
    CReadOnlyEdit& BoxObject() { return m_edtResult; }

protected:
    void OnResult(LPCWSTR path, LPCWSTR md5Text) override
    {
        CQuilletDlg::OnResult(path, md5Text);
        m_results.fetch_add(1, std::memory_order_relaxed);
    }
};

// Longest interval between two ticks of a 1 ms timer on the window's thread.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    double LongestMs() const { return static_cast<double>(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int RunFolder(long files, long size, bool keep)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::path dir = pattern;
    if (!quillet::bench::WriteNumberedFiles(dir, files, size, "f"))
        return 1;
    std::printf("folder: %ld files of %ld bytes in %s\n", files, size, dir.c_str());

    auto referenceStart = std::chrono::steady_clock::now();
    std::string command = "cd '" + dir.string() + "' && find . -type f -print0 | xargs -0 md5sum > /dev/null";
    int rc = std::system(command.c_str());
    double reference = Seconds(referenceStart);

    BenchDlg dlg;
    GapMeter gaps;
    std::chrono::steady_clock::time_point start;
    double elapsed = 0;
    long lines = -1;
    bool dropped = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!dropped) {
            dropped = true;
            start = std::chrono::steady_clock::now();
            gaps.Start();
            dlg.m_initialPaths.clear();
            SendPathAsDrop(Utf16FromNative(dir.native()).c_str(), dlg.m_hWnd);
            return;
        }
        if (dlg.m_results.load() < files)
            return;
        elapsed = Seconds(start);
        gaps.Stop();
        watch.stop();
        int length = ::GetWindowTextLengthW(dlg.Box());
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        text.resize(static_cast<size_t>(::GetWindowTextW(dlg.Box(), text.data(), length + 1)));
        lines = text.empty() ? 0 : 1;
        for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2))
            ++lines;
        dlg.Close();
    });
    watch.start();
    dlg.DoModal();

    std::printf("pipeline: %.3f s for %ld files (%.0f files/s)\n", elapsed, files, files / elapsed);
    std::printf("longest event-loop gap: %.1f ms\n", gaps.LongestMs());
    std::printf("lines in the box: %ld of %ld (%s)\n", lines, files, lines == files ? "all there" : "MISSING");
    if (rc == 0)
        std::printf("md5sum on the same files: %.3f s (pipeline / md5sum = %.2f)\n", reference, elapsed / reference);
    if (!keep) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return lines == files ? 0 : 1;
}

// Scrolling through the full box as a user does: dragging the scroll bar's thumb to
// places all over the text, then paging down from the middle. Each step is painted at
// once; the slowest step says whether scrolling stays smooth.
double LongestScrollStepMs(HWND box)
{
    quillet::user::WindowRecord* rec = quillet::user::Lookup(box);
    auto* area = rec ? qobject_cast<QAbstractScrollArea*>(rec->widget) : nullptr;
    if (!area)
        return -1;
    QScrollBar* bar = area->verticalScrollBar();
    qint64 longest = 0;
    auto step = [&](const std::function<void()>& move) {
        QElapsedTimer clock;
        clock.start();
        move();
        area->viewport()->repaint();
        longest = std::max(longest, clock.nsecsElapsed());
    };
    constexpr int kPlaces = 40;
    for (int i = 0; i <= kPlaces; ++i)
        step([&] { bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * i / kPlaces)); });
    bar->setValue(bar->maximum() / 2);
    for (int i = 0; i < kPlaces; ++i)
        step([&] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(area, &key);
        });
    return static_cast<double>(longest) / 1e6;
}

// What a user does in the box while lines come in: a click, then Ctrl+A and Ctrl+C.
// Posted, so they reach the box from the event loop as input does.
void ClickSelectAllAndCopy(QAbstractScrollArea* box)
{
    const QPoint at(10, 10);
    const QPoint global = box->viewport()->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(box->viewport(), new QMouseEvent(type, at, global, Qt::LeftButton,
                                                                     type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                      : Qt::NoButton,
                                                                     Qt::NoModifier));
    for (Qt::Key key : {Qt::Key_A, Qt::Key_C}) {
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier));
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, key, Qt::ControlModifier));
    }
}

// The result box alone: a worker puts `count` result-like lines on top of it, one
// PrependLine each, as the result sink does, as fast as it can. Reports how long the
// worker took, how long until the box showed every line, the longest the window's
// thread went without its event loop until then, and the longest one line kept the
// worker. With `input`, the user clicks, selects all and copies meanwhile.
int RunPrepends(long count, bool input)
{
    long rssKiB = 0;
    double scrollMs = 0;
    BenchDlg dlg;
    GapMeter gaps;
    std::thread sender;
    std::atomic<bool> done{false};
    double sent = 0, shown = 0, longestLine = 0;
    int copies = 0;
    QTimer user;
    user.setInterval(50);
    QTimer watch;
    watch.setInterval(5);
    bool started = false;
    std::chrono::steady_clock::time_point start;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        quillet::user::WindowRecord* rec = quillet::user::Lookup(dlg.Box());
        auto* box = rec ? qobject_cast<QPlainTextEdit*>(rec->widget) : nullptr;
        if (!started) {
            started = true;
            CReadOnlyEdit& boxObject = dlg.BoxObject();
            gaps.Start();
            start = std::chrono::steady_clock::now();
            if (input && box) {
                QObject::connect(&user, &QTimer::timeout, [&copies, box] {
                    ClickSelectAllAndCopy(box);
                    ++copies;
                });
                user.start();
            }
            sender = std::thread([&] {
                for (long i = 0; i < count; ++i) {
                    std::u16string line = u"0123456789ABCDEF0123456789ABCDEF\tf" + Utf16FromNative(std::to_string(i));
                    const auto before = std::chrono::steady_clock::now();
                    boxObject.PrependLine(line.c_str());
                    longestLine = std::max(longestLine, Seconds(before));
                }
                sent = Seconds(start);
                done = true;
            });
        } else if (done && box && box->document()->blockCount() == count) {
            shown = Seconds(start);
            gaps.Stop();
            watch.stop();
            user.stop();
            rssKiB = std::atol(quillet::bench::StatusField(::getpid(), "VmRSS").c_str());
            scrollMs = LongestScrollStepMs(dlg.Box());
            dlg.Close();
        }
    });
    watch.start();
    dlg.DoModal();
    sender.join();
    std::printf("result box: %ld lines put on top in %.3f s (%.1f us per line), all shown after %.3f s; longest "
                "event-loop gap %.1f ms; resident memory with the lines in the box %.1f MiB\n",
                count, sent, sent * 1e6 / static_cast<double>(count), shown, gaps.LongestMs(), rssKiB / 1024.0);
    std::printf("longest a line kept the worker: %.1f ms\n", longestLine * 1e3);
    if (input)
        std::printf("meanwhile the user clicked, selected all and copied %d times\n", copies);
    std::printf("scrolling the full box: slowest step (move and paint) %.1f ms\n", scrollMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    long files = 10000, size = 4096;
    bool keep = false, prepend = false, input = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            files = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            size = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else if (!std::strcmp(argv[i], "--prepend"))
            prepend = true;
        else if (!std::strcmp(argv[i], "--input"))
            input = true;
        else {
            std::fprintf(stderr, "usage: %s [--files N] [--size BYTES] [--keep] | --prepend [--files N] [--input]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string runtimeDir = (std::filesystem::temp_directory_path() / "quillet-bench-run-XXXXXX").string();
    if (::mkdtemp(runtimeDir.data()))
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);

    quillet::user::InstallFontSubstitutions();
    int rc;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        quillet::user::StartApplication();
        rc = prepend ? RunPrepends(files, input) : RunFolder(files, size, keep);
    }
    std::error_code ec;
    std::filesystem::remove_all(runtimeDir, ec);
    return rc;
}
