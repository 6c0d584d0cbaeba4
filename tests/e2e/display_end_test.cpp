// The display goes away while a folder is hashed: the X server ends (a logout) or the
// Wayland compositor dies. The process must end at once by itself: no signal (so no
// core), a failure status, and none of its static objects destroyed under the worker.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A display server for the program, ended on request.
class Session {
public:
    // Sessions are held and destroyed through this base, so the destructor must be virtual:
    // otherwise a session would go without running its own clean-up, and weston could outlive the
    // test.
    virtual ~Session() = default;
    // Empty when it runs; otherwise why it could not start.
    virtual std::string Start(const fs::path& runtimeDir) = 0;
    // What the program needs in its environment to reach it.
    virtual std::vector<std::string> Environment() const = 0;
    virtual void End() = 0;
};

class X11Session : public Session {
public:
    std::string Start(const fs::path&) override
    {
        // The server is created here and not with the session, so Environment and End may only be
        // called after Start.
        m_x = std::make_unique<quillet::e2e::XServer>();
        return m_x->Started() ? std::string() : m_x->Error();
    }
    std::vector<std::string> Environment() const override { return {"DISPLAY=" + m_x->Display()}; }
    void End() override { m_x->End(); }

private:
    std::unique_ptr<quillet::e2e::XServer> m_x;
};

// Weston with its headless back end; killed, as a compositor that crashes.
class WaylandSession : public Session {
public:
    ~WaylandSession() override { quillet::e2e::KillAndReap(m_pid); }
    std::string Start(const fs::path& runtimeDir) override
    {
        const fs::path socket = runtimeDir / kSocket;
        m_pid = quillet::e2e::Spawn({"weston", "--backend=headless-backend.so", std::string("--socket=") + kSocket},
                                    {"PATH=/usr/local/bin:/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtimeDir.native()});
        if (m_pid < 0)
            return "weston did not start";
        // The socket's appearance is the sign that weston accepts clients. It is looked for every
        // 20 ms for up to 10 s; an early exit is noticed in the same loop, so a weston that cannot
        // run costs no full wait.
        for (auto end = Clock::now() + 10s; !fs::exists(socket); std::this_thread::sleep_for(20ms)) {
            if (quillet::e2e::WaitExit(m_pid, 0ms)) {
                // The exit has been collected and the number may be given to another process, so
                // the destructor must not act on it.
                m_pid = -1;
                return "weston's headless back end did not start";
            }
            if (Clock::now() >= end)
                return "weston's headless back end did not come up";
        }
        return {};
    }
    std::vector<std::string> Environment() const override
    {
        return {std::string("WAYLAND_DISPLAY=") + kSocket, "QT_QPA_PLATFORM=wayland"};
    }
    void End() override
    {
        quillet::e2e::KillAndReap(m_pid);
        m_pid = -1;
    }

private:
    static constexpr const char* kSocket = "quillet-test";
    pid_t m_pid = -1;
};

// Holds a function that makes the session, not a session, so no server starts until its own test
// runs.
struct Case {
    const char* name;
    const char* server;  // the program it needs
    std::unique_ptr<Session> (*make)();
};

const Case kCases[] = {
    {"X11", "Xvfb", [] { return std::unique_ptr<Session>(new X11Session); }},
    {"Wayland", "weston", [] { return std::unique_ptr<Session>(new WaylandSession); }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Owns the scratch folder, the display session, the program and the pipe its output comes through.
// A value of -1 in m_out or m_pid means there is nothing left to close or kill.
class DisplayEnd : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        m_root = quillet::e2e::MakeScratchRoot("quillet-display");
        ASSERT_FALSE(m_root.empty());
        // Close-on-exec keeps stray copies of the write end out of the display server, which would
        // hold the pipe open after the program is gone.
        ASSERT_EQ(pipe2(m_out, O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        // Still set only when the test ended early. The program goes before its display, and both
        // before the folder that holds the runtime directory.
        if (m_pid > 0)
            quillet::e2e::KillAndReap(m_pid);
        m_session.reset();
        for (int fd : m_out)
            if (fd >= 0)
                close(fd);
        if (!m_root.empty())
            fs::remove_all(m_root);
    }

    // Everything the program writes until it closes its output.
    std::string ReadAll(Clock::time_point deadline)
    {
        std::string text;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{m_out[0], POLLIN, 0};
            // Time running out returns the text so far, just as the end of the output does; the
            // caller cannot tell them apart.
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return text;
            char buf[256];
            const ssize_t n = read(m_out[0], buf, sizeof buf);
            if (n <= 0)
                return text;
            text.append(buf, static_cast<size_t>(n));
        }
    }

    // Takes one byte at a time so that nothing after the newline is consumed: what follows stays
    // in the pipe for ReadAll. At the deadline or the end of output it returns the part of the
    // line it has.
    std::string ReadLine(Clock::time_point deadline)
    {
        std::string line;
        char c;
        pollfd p{m_out[0], POLLIN, 0};
        while (Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0 || read(m_out[0], &c, 1) != 1 || c == '\n')
                break;
            line.push_back(c);
        }
        return line;
    }

    fs::path m_root;
    std::unique_ptr<Session> m_session;
    int m_out[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST_P(DisplayEnd, WhileAFolderIsHashedEndsTheProcessAtOnceWithoutASignal)
{
    if (quillet::e2e::FindProgram(GetParam().server).empty())
        GTEST_SKIP() << GetParam().server << " is not installed";
    m_session = GetParam().make();
    if (std::string error = m_session->Start(m_root / "runtime"); !error.empty())
        GTEST_SKIP() << error;

    // Enough files that the worker is still at them when the display goes.
    const fs::path folder = m_root / "folder";
    fs::create_directories(folder);
    const std::string content(1024, 'q');
    for (int i = 0; i < 10000; ++i) {
        int fd = open((folder / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }

    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + m_root.native(),
                                    "XDG_RUNTIME_DIR=" + (m_root / "runtime").native(), "LANG=C.UTF-8"};
    for (const std::string& e : m_session->Environment())
        env.push_back(e);
    quillet::e2e::AddSanitizerOptions(&env);
    m_pid = quillet::e2e::Spawn({DISPLAY_END_PROGRAM, folder.native()}, env, {}, m_out[1]);
    ASSERT_GT(m_pid, 0);
    // With this copy open the pipe would never report its end, and ReadAll would wait out its
    // whole deadline. The -1 stops TearDown from closing the number twice.
    close(m_out[1]);
    m_out[1] = -1;

    ASSERT_EQ(ReadLine(Clock::now() + 60s), "hashing") << "the program never got to its reads";
    // Only after "hashing" has arrived is it certain that reads have begun, so the display cannot
    // go during start-up.
    m_session->End();

    const std::optional<int> status = quillet::e2e::WaitExit(m_pid, 20s);
    ASSERT_TRUE(status) << "the program outlived its display by 20 s";
    // Already collected, so TearDown must leave this number alone.
    m_pid = -1;
    EXPECT_GT(*status, 0) << "ended by a signal (-1) or with the status of success (0)";
    // ReadLine took the "hashing" line, so a witness destroyed at exit would leave exactly its own
    // line here.
    EXPECT_EQ(ReadAll(Clock::now() + 5s), "") << "static objects were destroyed while the worker ran";
}

INSTANTIATE_TEST_SUITE_P(Servers, DisplayEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
