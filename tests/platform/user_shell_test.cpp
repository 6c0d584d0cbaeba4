/*
 * Runs ShellExecuteW against a shell script named xdg-open that the fixture places first on PATH.
 * The script reports back through files: a record of its process id, descriptor state and
 * arguments, and a log with one line per start. Collect waits for the record and consumes it,
 * while Starts counts the log lines. The tests and the script share their settings through
 * environment variables, so these must be set before ShellExecuteW is called.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/user/shell.h"

namespace {

// Stands in for xdg-open: records its process id, whether the descriptor named in
// QUILLET_TEST_FD was open in it, and its arguments (NUL-separated), then appears under
// the name in QUILLET_TEST_OUT. With QUILLET_TEST_GO set it first waits for that file.
constexpr const char* kFakeOpener = R"(#!/bin/sh
if [ -n "$QUILLET_TEST_GO" ]; then
    n=0
    while [ ! -e "$QUILLET_TEST_GO" ]; do
        n=$((n + 1)); [ $n -gt 400 ] && exit 1
        sleep 0.05
    done
fi
leaked=closed
if [ -n "$QUILLET_TEST_FD" ] && [ -e "/proc/$$/fd/$QUILLET_TEST_FD" ]; then leaked=open; fi
echo started >> "$QUILLET_TEST_OUT.log"
{ printf '%s\n%s\n%s\n' "$$" "$leaked" "$#"; for a in "$@"; do printf '%s\0' "$a"; done; } > "$QUILLET_TEST_OUT.tmp"
mv "$QUILLET_TEST_OUT.tmp" "$QUILLET_TEST_OUT"
)";

// One parsed record. If none arrived, argc stays -1, which differs from an opener started with no
// arguments (0).
struct OpenerRun {
    std::string pid;
    std::string fd;
    int argc = -1;
    std::vector<std::string> args;
};

class ShellExecuteTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char templ[] = "/tmp/quillet-shell-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        // The temporary stream is flushed and closed at the end of this statement, so the script
        // is complete before it becomes executable.
        std::ofstream(m_dir + "/xdg-open") << kFakeOpener;
        ASSERT_EQ(chmod((m_dir + "/xdg-open").c_str(), 0755), 0);
        m_out = m_dir + "/out";
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        // The fixture's directory comes first so its script wins over an installed xdg-open; the
        // system directories stay because the script itself needs sleep and mv.
        setenv("PATH", (m_dir + ":/usr/bin:/bin").c_str(), 1);
        setenv("QUILLET_TEST_OUT", m_out.c_str(), 1);
        // Values inherited from the caller's environment would make the opener wait or report on
        // an unrelated descriptor.
        unsetenv("QUILLET_TEST_GO");
        unsetenv("QUILLET_TEST_FD");
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("QUILLET_TEST_OUT");
        unsetenv("QUILLET_TEST_GO");
        unsetenv("QUILLET_TEST_FD");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // Waits for the fake opener's record (it runs on its own), then takes it away.
    OpenerRun Collect()
    {
        OpenerRun run;
        // Gives up after about 10 s, and the default run then fails the caller's expectations. The
        // script renames its finished file into place, so once the name exists the record is
        // whole.
        for (int i = 0; i < 1000 && access(m_out.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(m_out, std::ios::binary);
        if (!in)
            return run;
        std::string argc;
        std::getline(in, run.pid);
        std::getline(in, run.fd);
        std::getline(in, argc);
        run.argc = std::stoi(argc);
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each argument ends with a NUL, the last one included, so find succeeds on every pass:
        // "a\0bc\0" gives "a" from 0, then "bc" from 2, and start becomes 5, the size.
        for (size_t start = 0; start < rest.size();) {
            size_t end = rest.find('\0', start);
            run.args.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
        // Otherwise the next Collect in the same test would read this record again.
        unlink(m_out.c_str());
        return run;
    }

    // Counts every start so far, since Collect leaves the log alone. Before the first start there
    // is no log and the result is 0.
    int Starts()
    {
        std::ifstream log(m_out + ".log");
        int n = 0;
        for (std::string line; std::getline(log, line);)
            ++n;
        return n;
    }

    std::string m_dir, m_out, m_oldPath;
};

// ShellExecuteW reports success as a value above 32; 32 and below are error codes.
bool Succeeded(HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h) > 32; }

TEST_F(ShellExecuteTest, TargetArrivesUnchangedAsOneArgument)
{
    // Each target holds something a shell, a word splitter or an encoding step could alter. The
    // last has lone low surrogates, which are not valid UTF-16, so the expected bytes come from
    // NativeFromUtf16 as well.
    const std::u16string targets[] = {
        u"https://example.com/a?b=1&c=2#frag",
        u"mailto:someone@example.com",
        u"with spaces  and\ttab",
        u"\"double\" 'single' \\back\\slash\\",
        u"semi;colon|pipe&amp>redirect<in",
        u"$(touch pwned) `id` ${HOME} *",
        u"new\nline",
        u"-not-an-option",
        u"中文链接 https://例子.测试",
        std::u16string(u"bytes \xDCFF\xDCFE"),
    };
    for (const auto& target : targets) {
        ASSERT_TRUE(Succeeded(ShellExecuteW(nullptr, u"open", target.c_str(), nullptr, nullptr, 1)))
            << NativeFromUtf16(target);
        OpenerRun run = Collect();
        EXPECT_EQ(run.argc, 1) << NativeFromUtf16(target);
        EXPECT_EQ(run.args, std::vector<std::string>{NativeFromUtf16(target)});
    }
    // Had a shell expanded the target, touch would have created this file in its working
    // directory.
    EXPECT_NE(access((m_dir + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(ShellExecuteTest, OpenAndTheDefaultVerbStartTheOpenerOtherVerbsDoNot)
{
    // The verb's case does not matter, a longer word such as "opens" does not match, and an empty
    // verb is refused although a null one means the default.
    const struct {
        LPCWSTR verb;
        bool starts;
    } cases[] = {
        {u"print", false}, {nullptr, true}, {u"edit", false}, {u"open", true},
        {u"OPEN", true},   {u"opens", false}, {u"", false},
    };
    int started = 0;
    for (const auto& c : cases) {
        HINSTANCE h = ShellExecuteW(nullptr, c.verb, u"mailto:x@example.com", nullptr, nullptr, 1);
        EXPECT_EQ(Succeeded(h), c.starts);
        if (c.starts) {
            // The script logs its start before it publishes the record, so the log is up to date
            // once Collect returns.
            ++started;
            EXPECT_EQ(Collect().args, std::vector<std::string>{"mailto:x@example.com"});
        }
        // A verb that starts nothing never reaches the opener: the count stays exact.
        EXPECT_EQ(Starts(), started);
    }
    EXPECT_FALSE(Succeeded(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, 1)));
    EXPECT_FALSE(Succeeded(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, 1)));
}

TEST_F(ShellExecuteTest, MissingOpenerFails)
{
    unlink((m_dir + "/xdg-open").c_str());
    // Drops the system directories too, or an installed xdg-open would be started instead.
    setenv("PATH", m_dir.c_str(), 1);
    HINSTANCE h = ShellExecuteW(nullptr, u"open", u"https://example.com", nullptr, nullptr, 1);
    // 2 is the file-not-found code.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(h), 2);
}

// The caller does not wait for the opener: this one holds until the test lets it go,
// which the test can only do once ShellExecuteW has returned.
TEST_F(ShellExecuteTest, ReturnsWhileTheOpenerRuns)
{
    std::string go = m_dir + "/go";
    setenv("QUILLET_TEST_GO", go.c_str(), 1);
    ASSERT_TRUE(Succeeded(ShellExecuteW(nullptr, nullptr, u"https://example.com", nullptr, nullptr, 1)));
    // The script tests only that the file exists; its content is irrelevant.
    std::ofstream(go) << "go";
    EXPECT_EQ(Collect().args, std::vector<std::string>{"https://example.com"});
}

TEST_F(ShellExecuteTest, OurDescriptorsDoNotLeakAndTheOpenerIsReaped)
{
    int fd = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    // 0 to 2 are the standard streams, which an opener may rightly have open.
    ASSERT_GE(fd, 3);
    setenv("QUILLET_TEST_FD", std::to_string(fd).c_str(), 1);
    ASSERT_TRUE(Succeeded(ShellExecuteW(nullptr, u"open", u"https://example.com", nullptr, nullptr, 1)));
    OpenerRun run = Collect();
    // Closed only after the record is in, so the descriptor was open here throughout the start.
    close(fd);
    EXPECT_EQ(run.fd, "closed");
    ASSERT_FALSE(run.pid.empty());

    // Once it has ended, nothing of it stays behind as a zombie.
    std::string proc = "/proc/" + run.pid;
    // A zombie keeps its /proc entry until its parent waits for it, so the entry's disappearance
    // shows that the process was reaped, not merely that it exited.
    bool gone = false;
    for (int i = 0; i < 1000 && !(gone = access(proc.c_str(), F_OK) != 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone) << "the opener's process was never collected";
}

}  // namespace
