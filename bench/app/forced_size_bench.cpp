// A size forced on the main window from outside, as a window manager that ignores the
// size hints (or xdotool) forces it: the real program on a few files, on a private X
// server, idle; then the window is resized to WIDTH x HEIGHT. Reports:
//   - the size hints the window manager is given, and the window's size after;
//   - how much resident memory the program holds more than before;
//   - how long after the resize the program still used CPU time;
//   - how long after Esc the process was gone.
//
//   forced-size-bench [WIDTH HEIGHT]        defaults: 32767 32767
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/app/process_watch.h"
#include "bench/app/program_session.h"
#include "tests/e2e/x_session.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long ResidentKiB(pid_t pid) { return std::atol(quillet::bench::StatusField(pid, "VmRSS").c_str()); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const std::string width = argc > 2 ? argv[1] : "32767";
    const std::string height = argc > 2 ? argv[2] : "32767";
    quillet::e2e::EnsureRuntimeDir();
    quillet::e2e::XServer x;
    if (!x.Started()) {
        std::fprintf(stderr, "forced-size-bench: %s\n", x.Error().c_str());
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("quillet-forced-size-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i)
        std::ofstream(folder / ("file " + std::to_string(i)), std::ios::binary) << std::string(10000 + i, 'q');

    auto started = quillet::bench::StartOnFolder(x, QUILLET_BINARY, folder.native(), "forced-size-bench");
    if (!started) {
        fs::remove_all(folder);
        return 1;
    }
    const pid_t pid = started->pid;
    const auto& w = started->window;
    quillet::bench::CopyResultBox(x, w);
    quillet::bench::WaitUntilIdle(pid, 20ms, 1s);
    std::string hints = x.RunHelper({"xprop", "-id", w.id, "WM_NORMAL_HINTS"}).out;
    for (char& c : hints)
        c = c == '\n' || c == '\t' ? ' ' : c;
    std::printf("window %dx%d; size hints:%s\n", w.width, w.height, hints.c_str());

    const long before = ResidentKiB(pid);
    const long long ticksBefore = quillet::bench::CpuTicks(pid);
    const auto resized = Clock::now();
    x.Xdotool({"windowsize", w.id, width, height});
    const auto lastBusy = quillet::bench::WaitUntilIdle(pid, 10ms, 2s);
    const auto now = x.Geometry(w.id);
    std::printf("forced to %sx%s: window now %dx%d\n", width.c_str(), height.c_str(), now ? now->width : -1,
                now ? now->height : -1);
    std::printf("resident memory: %ld KiB before, %ld KiB after (%+ld KiB)\n", before, ResidentKiB(pid),
                ResidentKiB(pid) - before);
    std::printf("CPU time after the resize: %lld ticks; last busy %.3f s after it\n",
                quillet::bench::CpuTicks(pid) - ticksBefore, std::max(0.0, Seconds(lastBusy - resized)));

    x.Xdotool({"windowfocus", "--sync", w.id});
    const auto esc = Clock::now();
    x.Xdotool({"key", "Escape"});
    const std::optional<int> status = quillet::e2e::WaitExit(pid, 60s);
    if (status)
        std::printf("Esc: the process was gone %.3f s later (status %d)\n", Seconds(Clock::now() - esc), *status);
    else
        std::printf("Esc: the process still ran 60 s later\n");
    quillet::e2e::KillAndReap(status ? -1 : pid);
    fs::remove_all(folder);
    return 0;
}
