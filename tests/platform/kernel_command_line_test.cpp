/*
 * Checks how the process's arguments become one UTF-16 command line and how such a line is split
 * again. The tests compare lists of strings that Split copies out of CommandLineToArgvW, while
 * Wide converts the native arguments into the expected form. SetProcessArguments replaces state
 * shared by the whole process, so the tests that read GetCommandLineW set their own arguments
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/command_line_p.h"
#include "platform/kernel/global_memory.h"

namespace {

// Copies the arguments into strings of its own, so the array can be released before returning. A
// refused line gives an empty vector.
std::vector<std::u16string> Split(LPCWSTR line)
{
    int argc = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &argc);
    std::vector<std::u16string> args;
    if (!argv)
        return args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    // As with main's argv, a null pointer follows the last argument, at index argc.
    EXPECT_EQ(argv[argc], nullptr);
    LocalFree(argv);
    return args;
}

std::vector<std::u16string> Wide(const std::vector<std::string>& args)
{
    std::vector<std::u16string> out;
    for (const auto& a : args)
        out.push_back(Utf16FromNative(a));
    return out;
}

// The process's arguments, whatever bytes they hold, come back from splitting the
// command line exactly, one for one.
TEST(CommandLineTest, ArgumentsSurviveTheRoundTrip)
{
    std::vector<std::string> args = {
        "/usr/bin/quillet",
        "plain",
        "with space",
        "",
        "\"quoted\"",
        "tail backslash\\",
        "two tail backslashes\\\\",
        "back\\slash\\\"quote",
        "\\\\server\\share",
        "\"",
        "\\",
        "tab\there",
        "new\nline",
        "non-utf8 \xff\xfe\x80",
        "中文 名字.txt",
        "$(rm -rf x); `id` 'single'",
        "",
    };
    // The pointers lead into the strings of args, so args must not be changed while argv is in
    // use.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    quillet::kernel::SetProcessArguments(static_cast<int>(argv.size()), argv.data());

    LPWSTR line = GetCommandLineW();
    ASSERT_NE(line, nullptr);
    std::vector<std::u16string> split = Split(line);
    EXPECT_EQ(split, Wide(args));
    // Stops here on a different count, because the loop below indexes split by the positions of
    // args.
    ASSERT_EQ(split.size(), args.size());
    for (size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(NativeFromUtf16(split[i]), args[i]) << i;
}

TEST(CommandLineTest, EarlierCommandLinesStayReadable)
{
    std::string a0 = "prog", a1 = "first";
    char* first[] = {a0.data(), a1.data()};
    quillet::kernel::SetProcessArguments(2, first);
    LPWSTR before = GetCommandLineW();
    std::u16string copy = before;
    std::string b1 = "second";
    char* second[] = {a0.data(), b1.data()};
    quillet::kernel::SetProcessArguments(2, second);
    // The pointer obtained before the second call must still lead to the first line's text.
    EXPECT_EQ(std::u16string(before), copy);
    EXPECT_EQ(Split(GetCommandLineW()), (std::vector<std::u16string>{u"prog", u"second"}));
}

struct SplitCase {
    std::u16string line;
    std::vector<std::u16string> args;
};

// Lines written by hand, split by the platform's rules.
TEST(CommandLineTest, SplitsByThePlatformsRules)
{
    // Backslashes count only before a quote. Two and a quote give one backslash and start or end
    // quoting, so a\\"b c" becomes a\b c; three and a quote give a backslash and a literal quote.
    // Inside quotes, a doubled quote stands for one.
    const SplitCase cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"  prog \t a\t\tb  ", {u"prog", u"a", u"b"}},
        {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
        {u"prog a\"b c\"d", {u"prog", u"ab cd"}},
        {u"prog \"\" x", {u"prog", u"", u"x"}},
        {u"prog \"\"", {u"prog", u""}},
        {u"prog a\\b\\\\c", {u"prog", u"a\\b\\\\c"}},
        {u"prog a\\\"b", {u"prog", u"a\"b"}},
        {u"prog a\\\\\"b c\"", {u"prog", u"a\\b c"}},
        {u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}},
        {u"prog \"a\\\\\" b", {u"prog", u"a\\", u"b"}},
        {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}},
        {u"prog \"unterminated arg", {u"prog", u"unterminated arg"}},
        {u"prog line\nbreak", {u"prog", u"line\nbreak"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line.c_str()), c.args) << NativeFromUtf16(c.line);
}

TEST(CommandLineTest, EmptyLineIsTheProgramAloneAndNullIsRefused)
{
    std::vector<std::u16string> args = Split(u"");
    ASSERT_EQ(args.size(), 1u);
    // The program's name depends on where the test runs, so it is only required not to be empty.
    EXPECT_FALSE(args[0].empty());
    int argc = 7;
    EXPECT_EQ(CommandLineToArgvW(nullptr, &argc), nullptr);
    EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
