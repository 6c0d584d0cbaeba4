// Drags that propose a move, as a Shift-drag from a file manager does, dropped on the
// real program: the program only reads the files, so it answers and finishes a drop
// as a copy, on X11 (XdndStatus and XdndFinished) and on Wayland (the offer's final
// action), and refuses a drag that offers no copy. A source that honours a finished
// move deletes the user's file.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quillet::e2e::XServer;

namespace {

// The drag source's standard output, line by line.
class Lines {
public:
    Lines()
    {
        if (pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~Lines()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                close(fd);
    }
    int WriteEnd() const { return m_fds[1]; }
    void CloseWriteEnd()
    {
        close(m_fds[1]);
        m_fds[1] = -1;
    }
    // The next line that starts with `prefix` (the rest of it), waiting up to `timeout`;
    // nothing when none came.
    std::optional<std::string> Next(const std::string& prefix, std::chrono::milliseconds timeout)
    {
        for (auto end = Clock::now() + timeout;;) {
            for (size_t nl; (nl = m_buffer.find('\n')) != std::string::npos;) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0)
                    return line.substr(prefix.size());
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{m_fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buf[512];
            const ssize_t n = read(m_fds[0], buf, sizeof buf);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int m_fds[2] = {-1, -1};
    std::string m_buffer;
};

// The display the program and the drag source share, and the pointer on it.
class Session {
public:
    explicit Session(XServer& x) : m_x(x) {}
    virtual ~Session() = default;
    // Empty when it runs; otherwise why it could not start.
    virtual std::string Start(const fs::path& runtimeDir) = 0;
    // What a program needs in its environment to reach the display.
    virtual std::vector<std::string> Environment() const = 0;
    // Once the program's window shows: where the source's window is, in the pointer's
    // coordinates.
    virtual std::optional<XServer::Window> Source(pid_t program, pid_t source, Lines& lines) = 0;
    // Within a drag under way: a point of the program's window.
    virtual std::optional<std::pair<int, int>> Target(pid_t program, Lines& lines) = 0;

    void MoveTo(int x, int y) const
    {
        m_x.Xdotool({"mousemove", std::to_string(m_originX + x), std::to_string(m_originY + y)});
    }
    void Button(bool down) const { m_x.Xdotool({down ? "mousedown" : "mouseup", "1"}); }
    void Shift(bool down) const { m_x.Xdotool({down ? "keydown" : "keyup", "shift"}); }

protected:
    XServer& m_x;
    int m_originX = 0, m_originY = 0;  // of the pointer's coordinates on the X screen
};

// X11: both windows are on the X server, found by their process.
class X11Session : public Session {
public:
    using Session::Session;
    std::string Start(const fs::path&) override { return {}; }
    std::vector<std::string> Environment() const override
    {
        return {"DISPLAY=" + m_x.Display(), "QT_QPA_PLATFORM=xcb"};
    }
    std::optional<XServer::Window> Source(pid_t program, pid_t source, Lines&) override
    {
        return m_x.WaitForWindow(program, 20s) ? m_x.WaitForWindow(source, 20s) : std::nullopt;
    }
    std::optional<std::pair<int, int>> Target(pid_t program, Lines&) override
    {
        std::optional<XServer::Window> w = m_x.WaitForWindow(program, 20s);
        return w ? std::optional(std::pair{w->x + w->width / 2, w->y + w->height / 2}) : std::nullopt;
    }
};

// Wayland: weston shows its output as a window of the private X server (its X11 back
// end, since the headless one has no pointer for a test to move), so the pointer is the
// X server's. No Wayland client learns where its window is: the source says where the
// pointer is over its window, and the program's window is where the source's drag gets
// an answer.
class WaylandSession : public Session {
public:
    using Session::Session;
    ~WaylandSession() override { quillet::e2e::KillAndReap(m_pid); }
    std::string Start(const fs::path& runtimeDir) override
    {
        const fs::path socket = runtimeDir / kSocket;
        m_pid = quillet::e2e::Spawn({"weston", "--backend=x11-backend.so", "--width=1000", "--height=700",
                                     std::string("--socket=") + kSocket},
                                    {"PATH=/usr/local/bin:/usr/bin:/bin", "DISPLAY=" + m_x.Display(),
                                     "XDG_RUNTIME_DIR=" + runtimeDir.native()});
        if (m_pid < 0)
            return "weston did not start";
        for (auto end = Clock::now() + 10s; !fs::exists(socket); std::this_thread::sleep_for(20ms)) {
            if (quillet::e2e::WaitExit(m_pid, 0ms)) {
                m_pid = -1;
                return "weston's X11 back end did not start";
            }
            if (Clock::now() >= end)
                return "weston's X11 back end did not come up";
        }
        std::optional<XServer::Window> output;
        for (auto end = Clock::now() + 10s; !output && Clock::now() < end; std::this_thread::sleep_for(50ms)) {
            std::istringstream ids(m_x.Xdotool({"search", "--onlyvisible", "--class", "Weston"}).out);
            if (std::string id; ids >> id)
                output = m_x.Geometry(id);
        }
        if (!output)
            return "weston showed no output window";
        m_originX = output->x;
        m_originY = output->y;
        m_size = {output->width, output->height};
        return {};
    }
    std::vector<std::string> Environment() const override
    {
        return {std::string("WAYLAND_DISPLAY=") + kSocket, "QT_QPA_PLATFORM=wayland"};
    }
    std::optional<XServer::Window> Source(pid_t, pid_t, Lines& source) override
    {
        // The program's window shows first, beneath the source's; the source's is
        // where the pointer is over it. On a machine that starts the programs slowly
        // (fresh caches, a busy processor) the source's window may not be there on the
        // first pass over the output, so the passes go on for a while.
        std::this_thread::sleep_for(2s);
        for (auto end = Clock::now() + 30s; Clock::now() < end;)
            for (int y = 40; y < m_size.second; y += 120)
                for (int x = 40; x < m_size.first; x += 120) {
                    MoveTo(x, y);
                    if (std::optional<std::string> at = source.Next("over ", 100ms)) {
                        int lx = 0, ly = 0;
                        std::istringstream(*at) >> lx >> ly;
                        return XServer::Window{"", x - lx, y - ly, 160, 160};
                    }
                }
        return std::nullopt;
    }
    // Where the drag gets an answer.
    std::optional<std::pair<int, int>> Target(pid_t, Lines& source) override
    {
        for (auto end = Clock::now() + 20s; Clock::now() < end;)
            for (int y = 40; y < m_size.second; y += 80)
                for (int x = 40; x < m_size.first; x += 80) {
                    MoveTo(x, y);
                    std::optional<std::string> answer = source.Next("answer ", 60ms);
                    // An answer may come late, from a point passed already: one that still
                    // holds a moment later is this point's.
                    if (answer && *answer != "ignore" && source.Next("answer ", 300ms).value_or("") != "ignore")
                        return std::pair{x, y};
                }
        return std::nullopt;
    }

private:
    static constexpr const char* kSocket = "quillet-drop";
    pid_t m_pid = -1;
    std::pair<int, int> m_size;
};

struct Case {
    const char* name;
    const char* server;  // the program it needs besides Xvfb
    bool wayland;
    // Whether Shift is held during the drags. On Wayland the compositor, not the source,
    // turns a Shift held into a move, and Qt offers it every action the source offers
    // with the program's copy only as the preferred one, so a Shift held makes the drop
    // a move there whatever the program answers; without it the compositor takes the
    // program's choice.
    bool shift;
};

const Case kCases[] = {{"X11", "Xvfb", false, true}, {"Wayland", "weston", true, false}};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DropAction : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", GetParam().server})
            if (quillet::e2e::FindProgram(program).empty())
                GTEST_SKIP() << program << " is not installed";
        m_x = std::make_unique<XServer>();
        ASSERT_TRUE(m_x->Started()) << m_x->Error();
        m_root = quillet::e2e::MakeScratchRoot("quillet-drop");
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override
    {
        for (pid_t pid : {m_source, m_program})
            quillet::e2e::KillAndReap(pid);
        m_session.reset();
        if (!m_root.empty())
            fs::remove_all(m_root);
    }

    std::vector<std::string> Env() const
    {
        std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + m_root.native(),
                                        "XDG_RUNTIME_DIR=" + (m_root / "runtime").native(), "LANG=C.UTF-8"};
        for (const std::string& e : m_session->Environment())
            env.push_back(e);
        quillet::e2e::AddSanitizerOptions(&env);
        return env;
    }

    std::unique_ptr<XServer> m_x;
    std::unique_ptr<Session> m_session;
    fs::path m_root;
    pid_t m_program = -1, m_source = -1;
};

TEST_P(DropAction, ADragThatProposesAMoveIsFinishedAsACopyAndOneWithoutACopyIsRefused)
{
    if (GetParam().wayland)
        m_session = std::make_unique<WaylandSession>(*m_x);
    else
        m_session = std::make_unique<X11Session>(*m_x);
    if (std::string error = m_session->Start(m_root / "runtime"); !error.empty())
        GTEST_SKIP() << error;

    const fs::path file = m_root / "kept.txt";
    std::ofstream(file) << "a file the user keeps\n";

    m_program = quillet::e2e::Spawn({QUILLET_BINARY}, Env(), m_root.native());
    ASSERT_GT(m_program, 0);
    Lines lines;
    ASSERT_GE(lines.WriteEnd(), 0);
    // One drag after the other from the same source, so that the second goes where the
    // first found the program's window.
    const struct {
        const char* offer;
        const char* done;
    } drags[] = {{"copy+move", "copy"}, {"move", "ignore"}};
    m_source = quillet::e2e::Spawn({DRAG_SOURCE_PROGRAM, "copy+move,move", file.native()}, Env(), m_root.native(),
                                   lines.WriteEnd());
    ASSERT_GT(m_source, 0);
    lines.CloseWriteEnd();
    std::optional<XServer::Window> source = m_session->Source(m_program, m_source, lines);
    ASSERT_TRUE(source) << "the program's window or the drag source's did not show";
    const int fromX = source->x + source->width / 2, fromY = source->y + source->height / 2;

    std::optional<std::pair<int, int>> to;
    for (const auto& drag : drags) {
        SCOPED_TRACE(std::string("a drag that offers ") + drag.offer);
        // As a hand drags, Shift held: a press in the source, a few steps to the window, a
        // wiggle over it, each side given time to answer, and the release.
        m_session->MoveTo(fromX, fromY);
        std::this_thread::sleep_for(300ms);
        m_session->Button(true);
        std::this_thread::sleep_for(300ms);
        m_session->Shift(GetParam().shift);
        if (!to) {
            to = m_session->Target(m_program, lines);
            ASSERT_TRUE(to) << "the program's window was not found";
        }
        for (int step = 1; step <= 8; ++step) {
            m_session->MoveTo(fromX + (to->first - fromX) * step / 8, fromY + (to->second - fromY) * step / 8);
            std::this_thread::sleep_for(100ms);
        }
        for (int wiggle : {6, 12, 6, 0}) {
            m_session->MoveTo(to->first + wiggle, to->second);
            std::this_thread::sleep_for(150ms);
        }
        std::this_thread::sleep_for(300ms);
        m_session->Button(false);
        std::this_thread::sleep_for(300ms);
        m_session->Shift(false);

        std::optional<std::string> done = lines.Next("done ", 20s);
        ASSERT_TRUE(done) << "the drag never ended";
        EXPECT_EQ(*done, drag.done);
        EXPECT_TRUE(fs::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DropAction, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
