// Resident memory of the real program holding 10,000 result lines: a folder of 10,000
// small files named on its command line, on a private X server. Once the program has
// gone idle its memory is read from /proc, then the box is copied to check that every
// line is there.
//   memory-bench [FILES]
#include <signal.h>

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

using quillet::bench::StatusField;
using quillet::bench::WaitUntilIdle;

int main(int argc, char** argv)
{
    int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    quillet::e2e::EnsureRuntimeDir();
    quillet::e2e::XServer x;
    if (!x.Started()) {
        std::fprintf(stderr, "memory-bench: %s\n", x.Error().c_str());
        return 2;
    }
    char tmpl[] = "/tmp/quillet-memory-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path dir = tmpl;
    for (int i = 0; i < files; ++i)
        std::ofstream(dir / ("file " + std::to_string(i) + ".txt")) << "content of file " << i << "\n";

    auto start = std::chrono::steady_clock::now();
    std::optional<quillet::bench::Started> program =
        quillet::bench::StartOnFolder(x, QUILLET_BINARY, dir.native(), "memory-bench");
    if (!program)
        return 1;
    const pid_t pid = program->pid;
    // Idle: no CPU time spent for a second and a half.
    const auto stableSince = WaitUntilIdle(pid, 100ms, 1500ms);
    double seconds = std::chrono::duration<double>(stableSince - start).count();
    std::string rss = StatusField(pid, "VmRSS"), hwm = StatusField(pid, "VmHWM");

    // Every line is there: select all in the result box and copy.
    const std::string copied = quillet::bench::CopyResultBox(x, program->window);
    long long lines = copied.empty() ? 0 : 1;
    for (size_t p = 0; (p = copied.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;

    kill(pid, SIGTERM);
    if (!quillet::e2e::WaitExit(pid, 5s))
        quillet::e2e::KillAndReap(pid);
    fs::remove_all(dir);
    std::printf("%d files hashed in about %.1f s; %lld lines in the box; resident memory VmRSS %s, peak VmHWM %s "
                "(goal: under 80 MiB)\n",
                files, seconds, lines, rss.c_str(), hwm.c_str());
    return lines == files ? 0 : 1;
}
