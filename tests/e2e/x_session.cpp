/*
 * Starts child processes with posix_spawn, collects their output and exit codes, and runs a
 * private Xvfb that the xdotool and xclip helpers act on. Run goes through Spawn and reaps its
 * child itself; a process id taken straight from Spawn stays with the caller until WaitExit or
 * KillAndReap reaps it. XServer reads its display number from Xvfb over a pipe, and RunHelper puts
 * that number into each helper's environment. Window lookup, clicks and clipboard reads are all
 * separate helper runs, so they block until the helper ends.
 */
#include "tests/e2e/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace quillet::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow the strings' own buffers, so v must outlive the result and stay unchanged
// while it is used. The closing null is how posix_spawn finds the end of the list.
std::vector<char*> CStrings(const std::vector<std::string>& v)
{
    std::vector<char*> out;
    out.reserve(v.size() + 1);
    for (const std::string& s : v)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Our environment with the display set and Qt's offscreen choice (made for the
// widget tests) taken away, so helpers and the program talk to the X server.
std::vector<std::string> HelperEnv(const std::string& display)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s(*e);
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

// Whether the process has ended, leaving it to be reaped by WaitExit.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the ended process waitable, so its exit code is still there for a later
    // WaitExit. A si_pid still 0 means it is running; a failing waitid counts as ended.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::stringstream ss(dirs);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // An empty entry in PATH stands for the current folder: the middle one of "/usr/bin::/bin"
        // gives "./name".
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            int stdoutFd)
{
    if (argv.empty())
        return -1;
    // A bare name is looked up on this process's PATH, not on the one in env.
    std::string path = argv[0].find('/') == std::string::npos ? FindProgram(argv[0]) : argv[0];
    if (path.empty())
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Close-on-exec keeps this descriptor out of the child; the copies that dup2 makes on 0 and 1
    // do not carry the flag and stay open. Standard error is not redirected.
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : devNull, 1);
    // The change of folder happens in the child before the exec, so a relative argv[0] with a
    // slash resolves against cwd.
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> a = CStrings(argv);
    std::vector<char*> e = CStrings(env);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    close(devNull);
    return rc == 0 ? pid : -1;
}

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    RunResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    pid_t pid = Spawn(argv, env, {}, fds[1]);
    // While our copy of the write end is open, the read loop below would never see the end of the
    // output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    char buf[4096];
    ssize_t n;
    // Reading to the end comes before waitpid: a child that fills the pipe would block and never
    // exit if we waited first.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // Success here reaps the process, so the caller must forget the pid afterwards; the system
        // may give the number to another process.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        // Checked after waitpid, so even a zero timeout looks once.
        if (Clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void AddSanitizerOptions(std::vector<std::string>* env)
{
    for (char** e = environ; *e; ++e) {
        std::string var(*e);
        for (const char* prefix : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "TSAN_OPTIONS=", "LSAN_OPTIONS="})
            if (var.rfind(prefix, 0) == 0)
                env->push_back(var);
    }
}

std::string MakeScratchRoot(const std::string& name)
{
    std::string root = "/tmp/" + name + "-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs the string's writable buffer.
    if (mkdtemp(root.data()) == nullptr)
        return {};
    const std::string runtime = root + "/runtime";
    if (mkdir(runtime.c_str(), 0700) != 0)
        return {};
    return root;
}

void EnsureRuntimeDir()
{
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    // Static because the exit handler uses it after this function has returned. rmdir removes the
    // folder only if it is empty by then.
    static char dir[] = "/tmp/quillet-runtime-XXXXXX";
    if (mkdtemp(dir)) {
        setenv("XDG_RUNTIME_DIR", dir, 1);
        std::atexit([] { rmdir(dir); });
    }
}

void KillAndReap(pid_t pid)
{
    // kill gives 0 and negative ids a wider meaning: -1, which a failed spawn leaves in m_pid,
    // would signal every process we may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

XServer::XServer()
{
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        m_error = "Xvfb is not installed";
        return;
    }
    // Xvfb picks a free display itself and writes its number to the pipe when ready.
    int fds[2];
    // Plain pipe, since Xvfb must inherit the write end under the number given to -displayfd. Only
    // the read end is marked close-on-exec.
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, 0);
    posix_spawn_file_actions_adddup2(&actions, devNull, 1);
    posix_spawn_file_actions_adddup2(&actions, devNull, 2);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {xvfb, "-displayfd", fd, "-screen", "0", "1280x800x24", "-br", "-nolisten", "tcp"};
    std::vector<char*> a = CStrings(argv);
    if (posix_spawn(&m_pid, xvfb.c_str(), &actions, nullptr, a.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(devNull);
    // With our write end closed, an Xvfb that dies early shows up as end of file and ends the wait
    // before the 10 seconds are over.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto end = Clock::now() + std::chrono::seconds(10);
    while (m_pid > 0 && Clock::now() < end) {
        if (poll(&p, 1, 100) > 0) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n')
                break;
            number.push_back(c);
        }
    }
    close(fds[0]);
    if (m_pid < 0 || number.empty()) {
        m_error = "Xvfb did not start";
        KillAndReap(m_pid);
        m_pid = -1;
        return;
    }
    // Set only on success, because Started() goes by this string being non-empty. The bytes "99"
    // and a newline give ":99".
    m_display = ":" + number;
}

XServer::~XServer() { End(); }

void XServer::End()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // An empty optional alone means still running; a server ended by the signal gives -1,
        // which counts as ended and is already reaped.
        if (!WaitExit(m_pid, std::chrono::seconds(5)))
            KillAndReap(m_pid);
    }
    // Makes a second call harmless, such as the destructor's after an explicit End.
    m_pid = -1;
}

RunResult XServer::RunHelper(const std::vector<std::string>& argv) const { return Run(argv, HelperEnv(m_display)); }

RunResult XServer::Xdotool(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunHelper(argv);
}

std::string XServer::Clipboard() const { return RunHelper({"xclip", "-o", "-selection", "clipboard"}).out; }

std::optional<XServer::Window> XServer::Geometry(const std::string& id) const
{
    RunResult g = Xdotool({"getwindowgeometry", "--shell", id});
    if (g.status != 0)
        return std::nullopt;
    Window w;
    w.id = id;
    std::stringstream lines(g.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The output is read as KEY=value lines: "WIDTH=640" splits at 5 and sets width to 640.
        // Other keys are passed over.
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            w.x = value;
        else if (key == "Y")
            w.y = value;
        else if (key == "WIDTH")
            w.width = value;
        else if (key == "HEIGHT")
            w.height = value;
    }
    return w;
}

std::optional<XServer::Window> XServer::WaitForWindow(pid_t pid, std::chrono::milliseconds timeout) const
{
    auto end = Clock::now() + timeout;
    for (;;) {
        std::optional<Window> best;
        std::stringstream ids(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
        std::string id;
        while (ids >> id) {
            std::optional<Window> w = Geometry(id);
            // A window that vanished between the search and this query has no geometry and is
            // skipped. Of the rest the largest area wins: 640 x 480 beats 200 x 100.
            if (w && w->width > 1 && w->height > 1 && (!best || w->width * w->height > best->width * best->height))
                best = w;
        }
        if (best)
            return best;
        // Giving up once the process has ended spares the caller the full timeout after an early
        // crash.
        if (Clock::now() >= end || HasEnded(pid))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The position comes from w as it was queried, so a window moved since then needs a fresh Geometry
// first.
void XServer::ClickAt(const Window& w, int x, int y) const
{
    // xdotool's --sync waits for the pointer to move, which it never does when it is
    // there already: the wait then runs out after 15 s.
    const std::string atX = std::to_string(w.x + x), atY = std::to_string(w.y + y);
    // The closing newline makes the match exact: a target Y of 57 does not match a pointer at 570.
    if (Xdotool({"getmouselocation", "--shell"}).out.find("X=" + atX + "\nY=" + atY + "\n") == std::string::npos)
        Xdotool({"mousemove", "--sync", atX, atY});
    Xdotool({"click", "1"});
}

}  // namespace quillet::e2e
