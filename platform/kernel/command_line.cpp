#include "platform/kernel/command_line.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/command_line_p.h"
#include "platform/kernel/handle.h"

namespace {

// Every command line handed out stays alive for the process's life, so a pointer from
// GetCommandLineW never dangles, even after tests set another one.
std::mutex g_mutex;
std::list<std::u16string> g_lines;

// Quotes one argument so that the splitting below gives it back unchanged: the whole
// argument in quotes, every quote as \", and backslashes doubled where they come before
// a quote (an escaped one or the closing one).
void AppendQuoted(std::u16string& line, std::u16string_view arg)
{
    line += u'"';
    size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            line.append(backslashes * 2 + 1, u'\\');
        } else {
            line.append(backslashes, u'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, u'\\');
    line += u'"';
}

std::u16string LineFromArguments(const std::vector<std::string>& args)
{
    std::u16string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += u' ';
        AppendQuoted(line, Utf16FromNative(args[i]));
    }
    return line;
}

std::vector<std::string> ArgumentsOfThisProcess()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::vector<std::u16string> Split(const char16_t* p)
{
    std::vector<std::u16string> args;
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        std::u16string arg;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            if (*p == u'\\') {
                size_t n = 0;
                while (*p == u'\\')
                    ++n, ++p;
                if (*p == u'"') {
                    arg.append(n / 2, u'\\');
                    if (n % 2) {
                        arg += u'"';
                        ++p;
                    }
                } else {
                    arg.append(n, u'\\');
                }
            } else if (*p == u'"') {
                if (quoted && p[1] == u'"') {
                    arg += u'"';  // "" inside quotes is a quote
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace

namespace quillet::kernel {

void SetProcessArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    std::u16string line = LineFromArguments(args);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.push_back(std::move(line));
}

}  // namespace quillet::kernel

LPWSTR GetCommandLineW()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_lines.empty())
        g_lines.push_back(LineFromArguments(ArgumentsOfThisProcess()));
    return g_lines.back().data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs)
{
    if (!lpCmdLine || !pNumArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    if (*lpCmdLine) {
        args = Split(lpCmdLine);
    } else {
        // As the platform's: an empty line stands for the program alone.
        std::vector<std::string> own = ArgumentsOfThisProcess();
        args.push_back(own.empty() ? std::u16string() : Utf16FromNative(own[0]));
    }

    // One block, so that one LocalFree releases it: the pointers, then the strings.
    size_t pointerBytes = (args.size() + 1) * sizeof(LPWSTR);
    size_t textUnits = 0;
    for (const auto& a : args)
        textUnits += a.size() + 1;
    auto* block = static_cast<unsigned char*>(std::malloc(pointerBytes + textUnits * sizeof(WCHAR)));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto** argv = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<LPWSTR>(block + pointerBytes);
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
        text[args[i].size()] = 0;
        text += args[i].size() + 1;
    }
    argv[args.size()] = nullptr;
    *pNumArgs = static_cast<int>(args.size());
    return argv;
}
