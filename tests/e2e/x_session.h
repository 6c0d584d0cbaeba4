// Drives the real program the way a user does: a private Xvfb, the program started
// with its own environment, and xdotool and xclip for the mouse, the keys and the
// clipboard. Shared by the end-to-end tests and the program's benchmarks.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillet::e2e {

// The full path of an executable found on PATH, or empty.
std::string FindProgram(const std::string& name);

struct RunResult {
    int status = -1;  // the exit code, or -1 when the program did not exit normally
    std::string out;  // what it wrote on its standard output
};

// Starts argv[0] (a path, or a name looked up on PATH) with exactly the given
// environment ("NAME=value" entries) and working directory (empty: ours). Arguments
// and environment are bytes, passed untouched. Its standard output goes to stdoutFd,
// or nowhere when that is -1. Returns the process id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd = {}, int stdoutFd = -1);
// Runs a helper to its end and collects its standard output.
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// Waits up to `timeout` for the process to end; its exit code, -1 for a signal, or
// nothing when it is still running.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout);
// A new scratch folder /tmp/NAME-XXXXXX with a private runtime/ folder in it, the
// XDG_RUNTIME_DIR of the programs a test starts there. Empty when it cannot be made.
std::string MakeScratchRoot(const std::string& name);
// Gives the process a private XDG_RUNTIME_DIR when it has none (Qt wants one).
void EnsureRuntimeDir();
// Adds this process's sanitizer settings (ASAN_OPTIONS and the like) to an environment
// for a program it starts, so the sanitizer builds' settings reach it too.
void AddSanitizerOptions(std::vector<std::string>* env);
// Kills and reaps a process still running.
void KillAndReap(pid_t pid);

// A private X server for the life of the object.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Started() const { return !m_display.empty(); }
    // Ends the server now, as a logout does, with its clients still connected.
    void End();
    const std::string& Display() const { return m_display; }  // ":N"
    std::string Error() const { return m_error; }

    // Helpers on this display.
    RunResult RunHelper(const std::vector<std::string>& argv) const;
    RunResult Xdotool(const std::vector<std::string>& args) const;
    // The clipboard's text (xclip -o -selection clipboard).
    std::string Clipboard() const;

    struct Window {
        std::string id;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Where the window is and its size now, or nothing when it is gone.
    std::optional<Window> Geometry(const std::string& id) const;
    // The largest visible top-level window of the process (Qt's helper windows are
    // tiny or unmapped), waiting up to `timeout` for one to show.
    std::optional<Window> WaitForWindow(pid_t pid, std::chrono::milliseconds timeout) const;
    // A left click at (x, y) of the window's client area.
    void ClickAt(const Window& w, int x, int y) const;

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

}  // namespace quillet::e2e
