// The display goes while a big folder is hashed, as at a logout or a crash of the X
// server: RUNS times, the real program on a folder of FILES files on a fresh private X
// server, which is ended DELAY_MS after the window shows. Reports how each run ended:
// its exit status, or the signal that killed it and whether that leaves a core.
//
//   display-loss-bench [RUNS [FILES [DELAY_MS]]]        defaults: 10 100000 2000
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "bench/app/program_session.h"
#include "bench/numbered_files.h"
#include "tests/e2e/x_session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How the process ended, waiting up to `limit` for it.
std::string Ending(pid_t pid, std::chrono::seconds limit)
{
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid && WIFEXITED(status))
            return "exit status " + std::to_string(WEXITSTATUS(status));
        if (r == pid && WIFSIGNALED(status))
            return std::string("signal ") + strsignal(WTERMSIG(status)) + (WCOREDUMP(status) ? " (core)" : "");
        if (r < 0 && errno != EINTR)
            return "lost";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    quillet::e2e::KillAndReap(pid);
    return "still running";
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const long files = argc > 2 ? std::atol(argv[2]) : 100000;
    const int delayMs = argc > 3 ? std::atoi(argv[3]) : 2000;
    quillet::e2e::EnsureRuntimeDir();
    const fs::path dir = fs::temp_directory_path() / ("quillet-display-loss-" + std::to_string(getpid()));
    fs::create_directories(dir);
    if (!quillet::bench::WriteNumberedFiles(dir, files, 64, "f")) {
        fs::remove_all(dir);
        return 1;
    }
    std::printf("%d runs, %ld files, the X server ended %d ms after the window showed\n", runs, files, delayMs);
    std::map<std::string, int> tally;
    for (int run = 1; run <= runs; ++run) {
        quillet::e2e::XServer x;
        if (!x.Started()) {
            std::fprintf(stderr, "display-loss-bench: %s\n", x.Error().c_str());
            break;
        }
        auto started = quillet::bench::StartOnFolder(x, QUILLET_BINARY, dir.native(), "display-loss-bench");
        if (!started)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        x.End();
        const std::string ending = Ending(started->pid, std::chrono::seconds(30));
        std::printf("run %d: %s\n", run, ending.c_str());
        ++tally[ending];
    }
    for (const auto& [ending, count] : tally)
        std::printf("%s: %d\n", ending.c_str(), count);
    fs::remove_all(dir);
    return 0;
}
