// The real program under a private X server, used as a person would: files and a
// folder named on the command line, the results selected and copied from the result
// box, the window closed with its close button.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "tests/e2e/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillet::e2e::XServer;

namespace {

// Position of a point of the main window in dialog units (template 102: 319 x 117),
// scaled to the window's real size in pixels.
struct DluPoint {
    double x, y;
};
constexpr double kMainCx = 319, kMainCy = 117;
constexpr DluPoint kResultBox{7 + 305 / 2.0, 41 + 70 / 2.0};  // control 1007
constexpr DluPoint kCloseButton{291 + 27 / 2.0, 10 / 2.0};    // control 1010

void ClickDlu(const XServer& x, const XServer::Window& w, DluPoint p)
{
    x.ClickAt(w, static_cast<int>(p.x * w.width / kMainCx), static_cast<int>(p.y * w.height / kMainCy));
}

std::string Md5sumUpper(const fs::path& file)
{
    quillet::e2e::RunResult r = quillet::e2e::Run({"md5sum", "--", file.native()}, {"PATH=/usr/bin:/bin"});
    std::string hex;
    for (char c : r.out) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        else if (!hex.empty())
            break;
    }
    return hex.size() == 32 ? hex : std::string();
}

// A file name as the result box shows it and a copy carries it: UTF-8 stays as it
// is; a byte that is not part of valid UTF-8 shows as U+FFFD.
std::string ShownName(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= bytes.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 2;
        if (valid) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// The process's resident memory in KiB, or -1.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void WriteFile(const fs::path& p, const std::string& content)
{
    std::ofstream(p, std::ios::binary) << content;
}

// Every file below root (relative names), with its size and modification time.
std::vector<std::string> Snapshot(const fs::path& root)
{
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        entries.push_back(fs::relative(e.path(), root).native() + " " + std::to_string(st.st_size) + " " +
                          std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The names of a folder in the order the file system lists them.
std::vector<std::string> ListingOrder(const fs::path& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    if (d)
        closedir(d);
    return names;
}

class QuilletE2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (quillet::e2e::FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (tools/install-deps test installs it)";
        ASSERT_FALSE(quillet::e2e::FindProgram("xdotool").empty()) << "xdotool is missing";
        ASSERT_FALSE(quillet::e2e::FindProgram("xclip").empty()) << "xclip is missing";
        m_x = std::make_unique<XServer>();
        ASSERT_TRUE(m_x->Started()) << m_x->Error();

        m_root = quillet::e2e::MakeScratchRoot("quillet-e2e");
        ASSERT_FALSE(m_root.empty());
        m_data = m_root / "data";
        m_home = m_root / "home";
        for (const fs::path& p : {m_data, m_home})
            fs::create_directories(p);
    }

    void TearDown() override
    {
        if (m_pid > 0)
            quillet::e2e::KillAndReap(m_pid);
        if (!m_root.empty())
            fs::remove_all(m_root);
    }

    // The program's environment: a private, empty home and XDG folders inside it.
    std::vector<std::string> ProgramEnv() const
    {
        std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin",
                "DISPLAY=" + m_x->Display(),
                "HOME=" + m_home.native(),
                "XDG_CONFIG_HOME=" + (m_home / ".config").native(),
                "XDG_CACHE_HOME=" + (m_home / ".cache").native(),
                "XDG_DATA_HOME=" + (m_home / ".local/share").native(),
                "XDG_STATE_HOME=" + (m_home / ".local/state").native(),
                "XDG_RUNTIME_DIR=" + (m_root / "runtime").native(),
                "LANG=C.UTF-8"};
        quillet::e2e::AddSanitizerOptions(&env);
        return env;
    }

    // Selects all in the result box and copies, until the copy is `expected` or 30 s
    // have passed; what was copied last.
    std::string CopyResults(const XServer::Window& w, const std::string& expected) const
    {
        std::string copied;
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            ClickDlu(*m_x, w, kResultBox);
            m_x->Xdotool({"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
            copied = m_x->Clipboard();
            if (copied == expected)
                break;
            std::this_thread::sleep_for(200ms);
        }
        return copied;
    }

    std::unique_ptr<XServer> m_x;
    fs::path m_root, m_data, m_home;
    pid_t m_pid = -1;
};

TEST_F(QuilletE2eTest, HashesNamedFilesAndFolderCopiesResultsAndClosesWritingNothing)
{
    // Names with spaces, letters outside ASCII and a byte that is not UTF-8.
    const std::string spaced = "notes with spaces.txt";
    const std::string accented = "résumé 文件.bin";
    const std::string raw = std::string("raw \xFF name.dat");
    const std::string folder = "folder ä";
    WriteFile(m_data / spaced, "The quick brown fox jumps over the lazy dog");
    WriteFile(m_data / accented, std::string(3 * 1024 * 1024 + 17, '\x5A'));
    WriteFile(m_data / raw, "");
    fs::create_directory(m_data / folder);
    WriteFile(m_data / folder / "inner one.txt", "one\n");
    WriteFile(m_data / folder / std::string("inner \xFE two"), "two\r\n");

    // Names that read like options, Qt's own among them, are files like any other.
    for (const char* name : {"-platform", "offscreen", "--help"})
        WriteFile(m_data / name, name);

    // Relative names resolve against the working folder; an empty argument queues nothing.
    std::vector<std::string> argv = {QUILLET_BINARY, spaced, "-platform", "offscreen", "--help",
                                     (m_data / accented).native(), "", (m_data / raw).native(), folder};
    std::vector<fs::path> hashed = {m_data / spaced,  m_data / "-platform",   m_data / "offscreen",
                                    m_data / "--help", m_data / accented, m_data / raw};
    for (const std::string& name : ListingOrder(m_data / folder))
        hashed.push_back(m_data / folder / name);

    std::string expected;
    for (const fs::path& p : hashed) {  // newest first
        std::string line = Md5sumUpper(p) + "\t" + ShownName(p.filename().native());
        expected = expected.empty() ? line : line + "\r\n" + expected;
    }

    const std::vector<std::string> dataBefore = Snapshot(m_data);
    m_pid = quillet::e2e::Spawn(argv, ProgramEnv(), m_data.native());
    ASSERT_GT(m_pid, 0);
    std::optional<XServer::Window> w = m_x->WaitForWindow(m_pid, 20s);
    ASSERT_TRUE(w) << "no window showed";
    m_x->Xdotool({"windowfocus", "--sync", w->id});

    EXPECT_EQ(CopyResults(*w, expected), expected);

    ClickDlu(*m_x, *w, kCloseButton);
    std::optional<int> exit = quillet::e2e::WaitExit(m_pid, 10s);
    ASSERT_TRUE(exit) << "the program did not end after a click on its close button";
    m_pid = -1;
    EXPECT_GE(*exit, 0) << "the program ended by a signal";

    // Nothing written: the files are as they were, and the home folder holds at most
    // the font cache that fontconfig keeps under the cache folder.
    EXPECT_EQ(Snapshot(m_data), dataBefore);
    for (const std::string& entry : Snapshot(m_home)) {
        bool fontCache = entry.rfind(".cache ", 0) == 0 || entry.rfind(".cache/fontconfig", 0) == 0;
        EXPECT_TRUE(fontCache) << "written into the home folder: " << entry;
    }
    EXPECT_EQ(Snapshot(m_root / "runtime"), std::vector<std::string>()) << "written into the runtime folder";
}

// The main window has no sizing border, so its size is fixed: the window manager is told
// (size hints: minimum = maximum = its size), and a size forced on it anyway (here by
// another program, as a window manager that ignores the hints would) is undone before
// anything is laid out, painted or kept at that size.
TEST_F(QuilletE2eTest, ASizeForcedFromOutsideLeavesTheMainWindowAsItWas)
{
    ASSERT_FALSE(quillet::e2e::FindProgram("xprop").empty()) << "xprop is missing";
    WriteFile(m_data / "one.txt", "one");
    const std::string expected = Md5sumUpper(m_data / "one.txt") + "\tone.txt";
    m_pid = quillet::e2e::Spawn({QUILLET_BINARY, "one.txt"}, ProgramEnv(), m_data.native());
    ASSERT_GT(m_pid, 0);
    std::optional<XServer::Window> w = m_x->WaitForWindow(m_pid, 20s);
    ASSERT_TRUE(w) << "no window showed";
    m_x->Xdotool({"windowfocus", "--sync", w->id});
    ASSERT_EQ(CopyResults(*w, expected), expected);

    const std::string size = std::to_string(w->width) + " by " + std::to_string(w->height);
    const std::string hints = m_x->RunHelper({"xprop", "-id", w->id, "WM_NORMAL_HINTS"}).out;
    EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;

    const long before = ResidentKiB(m_pid);
    m_x->Xdotool({"windowsize", w->id, "32767", "32767"});
    std::optional<XServer::Window> now;
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        now = m_x->Geometry(w->id);
        if (now && now->width == w->width && now->height == w->height)
            break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(now) << "the window is gone";
    EXPECT_EQ(now->width, w->width);
    EXPECT_EQ(now->height, w->height);
    // The window's thread still answers, and holds nothing of that size: one surface of
    // 32767 x 32767 pixels alone would be 4 GiB.
    EXPECT_EQ(CopyResults(*w, expected), expected);
    EXPECT_LT(ResidentKiB(m_pid) - before, 64 * 1024) << "KiB resident more than before the resize";

    m_x->Xdotool({"key", "Escape"});
    std::optional<int> exit = quillet::e2e::WaitExit(m_pid, 10s);
    ASSERT_TRUE(exit) << "Esc did not close the window";
    m_pid = -1;
    EXPECT_EQ(*exit, 0);
}

// The user clicks and drags selections in the result box while a folder hashes, as
// one does to read and copy the first results: every line is right and none is lost.
// The folder is named several times, so the run lasts long enough for the mouse.
TEST_F(QuilletE2eTest, ClicksAndSelectionsDuringARunLeaveEveryLineRight)
{
    constexpr int kFiles = 1600, kPasses = 20;
    const fs::path dir = m_data / "many";
    fs::create_directory(dir);
    std::mt19937 random(11);
    for (int i = 0; i < kFiles; ++i) {
        std::string content(2048 + random() % 3072, '\0');
        for (char& c : content)
            c = static_cast<char>(random());
        WriteFile(dir / ("file " + std::to_string(i) + ".dat"), content);
    }
    // One md5sum for the whole folder.
    std::map<std::string, std::string> md5;
    const quillet::e2e::RunResult sums =
        quillet::e2e::Run({"sh", "-c", "cd \"$0\" && md5sum -- *", dir.native()}, {"PATH=/usr/bin:/bin"});
    for (size_t at = 0; at < sums.out.size();) {
        const size_t end = sums.out.find('\n', at);
        const std::string line = sums.out.substr(at, end - at);
        if (line.size() > 34) {
            std::string hex = line.substr(0, 32);
            std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
            md5[line.substr(34)] = hex;
        }
        at = end == std::string::npos ? sums.out.size() : end + 1;
    }
    ASSERT_EQ(md5.size(), static_cast<size_t>(kFiles));
    std::string expected;
    const std::vector<std::string> order = ListingOrder(dir);
    for (int pass = 0; pass < kPasses; ++pass)
        for (const std::string& name : order) {  // newest first
            const std::string line = md5[name] + "\t" + name;
            expected = expected.empty() ? line : line + "\r\n" + expected;
        }

    std::vector<std::string> argv = {QUILLET_BINARY};
    for (int pass = 0; pass < kPasses; ++pass)
        argv.push_back(dir.native());
    m_pid = quillet::e2e::Spawn(argv, ProgramEnv(), m_data.native());
    ASSERT_GT(m_pid, 0);
    std::optional<XServer::Window> w = m_x->WaitForWindow(m_pid, 20s);
    ASSERT_TRUE(w) << "no window showed";
    m_x->Xdotool({"windowfocus", "--sync", w->id});

    // Points inside the box, clear of its scroll bar.
    auto inBox = [&] {
        const double x = 12 + static_cast<double>(random() % 280), y = 44 + static_cast<double>(random() % 64);
        return std::pair(std::to_string(w->x + static_cast<int>(x * w->width / kMainCx)),
                         std::to_string(w->y + static_cast<int>(y * w->height / kMainCy)));
    };
    for (int i = 0; i < 30; ++i) {
        const auto [x1, y1] = inBox();
        if (i % 4 == 3) {
            const auto [x2, y2] = inBox();
            m_x->Xdotool({"mousemove", x1, y1, "mousedown", "1", "mousemove", x2, y2, "sleep", "0.02", "mouseup", "1"});
        } else {
            m_x->Xdotool({"mousemove", x1, y1, "click", "1"});
        }
    }
    const std::string copied = CopyResults(*w, expected);
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n') + 1, kFiles * kPasses) << "lines lost or split";
    EXPECT_TRUE(copied == expected) << "a line is wrong, lost or out of place";

    m_x->Xdotool({"key", "Escape"});
    std::optional<int> exit = quillet::e2e::WaitExit(m_pid, 10s);
    ASSERT_TRUE(exit) << "Esc did not close the window";
    m_pid = -1;
}

}  // namespace
