// A big folder through the real program, as a user meets it: FILES files of SIZE bytes
// in one folder named on quillet's command line, on a private X server with real
// painting. md5sum runs over the same files in the same run, with the page cache warm
// for both. Reports:
//   - the time from start until the program goes idle, against md5sum's;
//   - resident memory once idle;
//   - whether every line of the box (copied with Ctrl+A, Ctrl+C) is right.
// How long the user-interface thread goes without its event loop is measured inside
// the process by pipeline-bench, which runs the same window under the same X server
// when started with QT_QPA_PLATFORM=xcb on an X server (xvfb-run).
//
//   big-folder-bench [FILES [SIZE]]        defaults: 100000 files of 4096 bytes
#include <signal.h>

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

#include "bench/app/process_watch.h"
#include "bench/app/program_session.h"
#include "bench/numbered_files.h"
#include "tests/e2e/x_session.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using quillet::bench::StatusField;
using quillet::bench::WaitUntilIdle;

// md5sum over every file of the folder: its time and its digests by file name.
double RunMd5sum(const fs::path& dir, std::map<std::string, std::string>* digests)
{
    std::string list = (dir.parent_path() / (dir.filename().string() + ".md5")).string();
    std::string command = "cd '" + dir.string() + "' && find . -maxdepth 1 -type f -print0 | xargs -0 md5sum > '" + list + "'";
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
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
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    long files = argc > 1 ? std::atol(argv[1]) : 100000;
    long size = argc > 2 ? std::atol(argv[2]) : 4096;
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

    // The page cache warm for both: md5sum once to warm it, once to time it.
    std::map<std::string, std::string> expected;
    RunMd5sum(dir, nullptr);
    double reference = RunMd5sum(dir, &expected);

    auto start = Clock::now();
    std::optional<quillet::bench::Started> program =
        quillet::bench::StartOnFolder(x, QUILLET_BINARY, dir.native(), "big-folder-bench");
    if (!program)
        return 1;
    const pid_t pid = program->pid;
    // Idle: no CPU time spent for a second and a half. The end is the last moment the
    // program was seen using CPU.
    const auto stableSince = WaitUntilIdle(pid, 20ms, 1500ms);
    double seconds = std::chrono::duration<double>(stableSince - start).count();
    std::string rss = StatusField(pid, "VmRSS"), hwm = StatusField(pid, "VmHWM");

    // Every line right: select all in the result box and copy.
    auto copyStart = Clock::now();
    const std::string copied = quillet::bench::CopyResultBox(x, program->window);
    double copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count();
    long lines = 0, right = 0;
    size_t at = 0;
    while (at <= copied.size() && !copied.empty()) {
        size_t end = copied.find("\r\n", at);
        std::string line = copied.substr(at, end == std::string::npos ? std::string::npos : end - at);
        ++lines;
        auto tab = line.find('\t');
        if (tab == 32) {
            auto it = expected.find(line.substr(33));
            if (it != expected.end() && it->second == line.substr(0, 32)) {
                ++right;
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
    fs::remove_all(tmpl);

    double loadavg[1] = {0};
    getloadavg(loadavg, 1);
    std::printf("%ld files of %ld bytes: through the window %.2f s, md5sum %.3f s, ratio %.2f (goal <= 4)\n", files,
                size, seconds, reference, seconds / reference);
    std::printf("per file: %.1f us through the window, %.1f us md5sum\n", seconds * 1e6 / static_cast<double>(files),
                reference * 1e6 / static_cast<double>(files));
    std::printf("resident memory once idle: VmRSS %s, peak VmHWM %s (goal at 100,000: <= 160 MiB)\n", rss.c_str(),
                hwm.c_str());
    std::printf("lines in the box: %ld, right: %ld of %ld (%s); Ctrl+A Ctrl+C and reading the clipboard %.2f s\n",
                lines, right, files, lines == files && right == files ? "all right" : "WRONG", copySeconds);
    std::printf("load average (1 min) at the end: %.2f\n", loadavg[0]);
    return lines == files && right == files ? 0 : 1;
}
