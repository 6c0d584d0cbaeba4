// The process ends with its window even while a read hangs for good: the window is
// closed (Esc) with the worker inside a read that never comes back, and the process
// must be gone, with status 0, soon after the worker's one-second bound. The limit is
// generous; it only tells "ended" from "hangs with the read".
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class ProcessEnd : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_root = quillet::e2e::MakeScratchRoot("quillet-end");
        ASSERT_FALSE(m_root.empty());
        ASSERT_EQ(pipe2(m_out, O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        if (m_pid > 0)
            quillet::e2e::KillAndReap(m_pid);
        for (int fd : m_out)
            if (fd >= 0)
                close(fd);
        if (!m_root.empty())
            fs::remove_all(m_root);
    }

    std::vector<std::string> ProgramEnv() const
    {
        std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                        "QT_QPA_PLATFORM=offscreen",
                                        "HOME=" + m_root.native(),
                                        "XDG_RUNTIME_DIR=" + (m_root / "runtime").native(),
                                        "LANG=C.UTF-8",
                                        std::string("QUILLET_IO_ENGINE=") + GetParam()};
        quillet::e2e::AddSanitizerOptions(&env);
        return env;
    }

    // What the program has written by `deadline`, up to and including `marker`.
    std::string ReadUntil(const std::string& marker, Clock::time_point deadline)
    {
        std::string text;
        while (text.find(marker) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{m_out[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[256];
            const ssize_t n = read(m_out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }

    fs::path m_root;
    int m_out[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST_P(ProcessEnd, EscWhileAReadHangsEndsTheProcessWithStatusZero)
{
    const fs::path file = m_root / "on a dead share.bin";
    std::ofstream(file, std::ios::binary) << std::string(3 * 1024 * 1024, 'q');

    m_pid = quillet::e2e::Spawn({HUNG_READ_PROGRAM, file.native()}, ProgramEnv(), {}, m_out[1]);
    ASSERT_GT(m_pid, 0);
    close(m_out[1]);
    m_out[1] = -1;

    ASSERT_NE(ReadUntil("read hangs, Esc", Clock::now() + 60s).find("read hangs, Esc"), std::string::npos)
        << "the program never reached its read";
    const std::optional<int> status = quillet::e2e::WaitExit(m_pid, 20s);
    ASSERT_TRUE(status) << "the process outlived its window by 20 s while its read hung";
    m_pid = -1;
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcessEnd, ::testing::Values("uring", "threads"));

}  // namespace
