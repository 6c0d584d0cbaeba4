// A big folder through the real program, as a user meets it: FILES files of SIZE bytes
// in one folder named on quillet's command line, on a private X server with real
// painting. md5sum runs over the same files in the same run, with the page cache warm
// for both. Reports:
//   - the time from start until the program goes idle, against md5sum's;
//   - the CPU time the program used until then, against md5sum's;
//   - resident memory once idle;
//   - whether every line of the box (copied with Ctrl+A, Ctrl+C) is right.
// With --busy it then does it all again beside a process that keeps one core busy, and
// gives the busy figures against the quiet ones. For one core, run the whole benchmark
// under taskset -c 0 (the program, md5sum and the X server inherit it).
// How long the user-interface thread goes without its event loop is measured inside
// the process by pipeline-bench, which runs the same window under the same X server
// when started with QT_QPA_PLATFORM=xcb on an X server (xvfb-run).
//
//   big-folder-bench [--busy] [FILES [SIZE]]        defaults: 100000 files of 4096 bytes
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/app/process_watch.h"
#include "bench/app/program_session.h"
#include "bench/numbered_files.h"
#include "tests/e2e/x_session.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using quillet::bench::CpuTicks;
using quillet::bench::StatusField;
using quillet::bench::WaitUntilIdle;

double Seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// CPU time of the children reaped so far.
double ChildrenCpu()
{
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct Md5sumRun {
    double seconds = -1, cpu = 0;
};

// md5sum over every file of the folder: its time, its CPU time and its digests by file
// name.
Md5sumRun RunMd5sum(const fs::path& dir, std::map<std::string, std::string>* digests)
{
    std::string list = (dir.parent_path() / (dir.filename().string() + ".md5")).string();
    std::string command = "cd '" + dir.string() + "' && find . -maxdepth 1 -type f -print0 | xargs -0 md5sum > '" + list + "'";
    Md5sumRun run;
    const double cpuBefore = ChildrenCpu();
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu = ChildrenCpu() - cpuBefore;
    if (digests) {
        std::ifstream in(list);
        std::string line;
        while (std::getline(in, line))
            if (line.size() > 36 && line.compare(32, 4, "  ./") == 0) {
                std::string hex = line.substr(0, 32);
                std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
                (*digests)[line.substr(36)] = hex;
            }
    }
    fs::remove(list);
    return run;
}

struct ProgramRun {
    bool started = false;
    double seconds = 0, cpu = 0, copySeconds = 0;
    std::string rss, hwm;
    long lines = 0, right = 0;
};

// The program on the folder, from start until idle, then its box copied and checked.
ProgramRun RunProgram(const quillet::e2e::XServer& x, const fs::path& dir, std::map<std::string, std::string> expected)
{
    ProgramRun run;
    auto start = Clock::now();
    std::optional<quillet::bench::Started> program =
        quillet::bench::StartOnFolder(x, QUILLET_BINARY, dir.native(), "big-folder-bench");
    if (!program)
        return run;
    run.started = true;
    const pid_t pid = program->pid;
    // Idle: no CPU time spent for a second and a half. The end is the last moment the
    // program was seen using CPU.
    const auto stableSince = WaitUntilIdle(pid, 20ms, 1500ms);
    run.seconds = std::chrono::duration<double>(stableSince - start).count();
    run.cpu = static_cast<double>(CpuTicks(pid)) / static_cast<double>(sysconf(_SC_CLK_TCK));
    run.rss = StatusField(pid, "VmRSS");
    run.hwm = StatusField(pid, "VmHWM");

    // Every line right: select all in the result box and copy.
    auto copyStart = Clock::now();
    const std::string copied = quillet::bench::CopyResultBox(x, program->window);
    run.copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count();
    size_t at = 0;
    while (at <= copied.size() && !copied.empty()) {
        size_t end = copied.find("\r\n", at);
        std::string line = copied.substr(at, end == std::string::npos ? std::string::npos : end - at);
        ++run.lines;
        auto tab = line.find('\t');
        if (tab == 32) {
            auto it = expected.find(line.substr(33));
            if (it != expected.end() && it->second == line.substr(0, 32)) {
                ++run.right;
                expected.erase(it);  // a second line for the same file is not right
            }
        }
        if (end == std::string::npos)
            break;
        at = end + 2;
    }

    kill(pid, SIGTERM);
    if (!quillet::e2e::WaitExit(pid, 5s))
        quillet::e2e::KillAndReap(pid);
    return run;
}

// One round: md5sum (warm, then timed) and the program, with the figures printed.
bool Round(const char* what, const quillet::e2e::XServer& x, const fs::path& dir, long files, long size,
           ProgramRun* out)
{
    std::map<std::string, std::string> expected;
    RunMd5sum(dir, nullptr);
    const Md5sumRun reference = RunMd5sum(dir, &expected);
    const ProgramRun run = RunProgram(x, dir, expected);
    if (!run.started || reference.seconds <= 0)
        return false;
    const bool allRight = run.lines == files && run.right == files;
    std::printf("%s: %ld files of %ld bytes\n", what, files, size);
    std::printf("  wall: through the window %.2f s, md5sum %.3f s, ratio %.2f (goal <= 1.5)\n", run.seconds,
                reference.seconds, run.seconds / reference.seconds);
    std::printf("  CPU:  the program %.2f s, md5sum %.3f s, ratio %.2f (goal <= 2)\n", run.cpu, reference.cpu,
                reference.cpu > 0 ? run.cpu / reference.cpu : 0.0);
    std::printf("  per file: %.1f us through the window, %.1f us md5sum\n", run.seconds * 1e6 / static_cast<double>(files),
                reference.seconds * 1e6 / static_cast<double>(files));
    std::printf("  resident memory once idle: VmRSS %s, peak VmHWM %s (goal at 100,000: <= 96 MiB)\n", run.rss.c_str(),
                run.hwm.c_str());
    std::printf("  lines in the box: %ld, right: %ld of %ld (%s); Ctrl+A Ctrl+C and reading the clipboard %.2f s\n",
                run.lines, run.right, files, allRight ? "all right" : "WRONG", run.copySeconds);
    *out = run;
    return allRight;
}

}  // namespace

int main(int argc, char** argv)
{
    bool busy = false;
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--busy")
            busy = true;
        else
            numbers.push_back(argv[i]);
    }
    long files = numbers.size() > 0 ? std::atol(numbers[0]) : 100000;
    long size = numbers.size() > 1 ? std::atol(numbers[1]) : 4096;
    quillet::e2e::EnsureRuntimeDir();
    quillet::e2e::XServer x;
    if (!x.Started()) {
        std::fprintf(stderr, "big-folder-bench: %s\n", x.Error().c_str());
        return 2;
    }
    char tmpl[] = "/tmp/quillet-bigfolder-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path dir = fs::path(tmpl) / "folder";
    fs::create_directory(dir);
    if (!quillet::bench::WriteNumberedFiles(dir, files, size, "file "))
        return 1;

    ProgramRun quiet, loaded;
    bool ok = Round("quiet", x, dir, files, size, &quiet);
    if (ok && busy) {
        // A neighbour that keeps one core busy the whole time, as a build or a virtual
        // machine does.
        pid_t neighbour = quillet::e2e::Spawn({"/bin/sh", "-c", "while :; do :; done"}, {"PATH=/usr/bin:/bin"});
        ok = Round("beside a busy process", x, dir, files, size, &loaded);
        if (neighbour > 0)
            quillet::e2e::KillAndReap(neighbour);
        if (ok)
            std::printf("busy against quiet: wall %.2f against %.2f s, ratio %.2f (goal <= 2)\n", loaded.seconds,
                        quiet.seconds, loaded.seconds / quiet.seconds);
    }
    fs::remove_all(tmpl);

    double loadavg[1] = {0};
    getloadavg(loadavg, 1);
    std::printf("load average (1 min) at the end: %.2f\n", loadavg[0]);
    return ok ? 0 : 1;
}
