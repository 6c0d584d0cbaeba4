#pragma once
// The real program as the window benchmarks run it on their private X server: started
// on one folder with a user's environment, and its result box copied as a user copies
// it.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x_session.h"

namespace quillet::bench {

struct Started {
    pid_t pid;
    e2e::XServer::Window window;
};

// `program FOLDER` on this X server, once its window shows; nothing (and a line on
// stderr naming `bench`) when it does not start or shows no window.
inline std::optional<Started> StartOnFolder(const e2e::XServer& x, const char* program, const std::string& folder,
                                            const char* bench)
{
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + x.Display(), "LANG=C.UTF-8"};
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        env.push_back(std::string("XDG_RUNTIME_DIR=") + runtime);
    pid_t pid = e2e::Spawn({program, folder}, env);
    if (pid < 0)
        return std::nullopt;
    std::optional<e2e::XServer::Window> w = x.WaitForWindow(pid, std::chrono::seconds(20));
    if (!w) {
        std::fprintf(stderr, "%s: no window\n", bench);
        e2e::KillAndReap(pid);
        return std::nullopt;
    }
    return Started{pid, *w};
}

// Ctrl+A, Ctrl+C in the result box. The keys are only queued for the program: the
// clipboard is asked until it has the text, for at most `limit`.
inline std::string CopyResultBox(const e2e::XServer& x, const e2e::XServer::Window& w,
                                 std::chrono::seconds limit = std::chrono::seconds(30))
{
    x.ClickAt(w, static_cast<int>(159.5 * w.width / 319), static_cast<int>(76.0 * w.height / 117));
    const auto start = std::chrono::steady_clock::now();
    x.Xdotool({"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    std::string copied;
    while ((copied = x.Clipboard()).empty() && std::chrono::steady_clock::now() - start < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return copied;
}

}  // namespace quillet::bench
