#include "platform/user/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>

#include "platform/base/encoding.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/handle_p.h"

extern char** environ;

namespace {

// The shell's results: above 32 is success; the small values are its error codes.
constexpr std::intptr_t kStarted = 42;
constexpr std::intptr_t kFileNotFound = 2;
constexpr std::intptr_t kAccessDenied = 5;
constexpr std::intptr_t kOutOfMemory = 8;
constexpr std::intptr_t kNoAssociation = 31;

HINSTANCE Result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

bool IsOpenVerb(LPCWSTR verb)
{
    if (!verb)
        return true;
    const char16_t open[] = u"open";
    for (int i = 0; i < 4; ++i) {
        char16_t c = verb[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != open[i])
            return false;
    }
    return verb[4] == 0;
}

std::intptr_t CodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENOMEM: return kOutOfMemory;
    default: return kNoAssociation;
    }
}

// The opener runs on its own; a detached thread collects its exit status so that it
// leaves no zombie, and the caller never waits.
void Reap(pid_t pid)
{
    auto wait = [pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(wait).detach();
    } catch (const std::system_error&) {
        // No thread to spare: take the status in passing now, or leave it to init once
        // this process ends. Rare enough not to block the caller for.
        int status;
        ::waitpid(pid, &status, WNOHANG);
    }
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR, LPCWSTR, INT)
{
    if (!IsOpenVerb(lpOperation)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return Result(kNoAssociation);
    }
    if (!lpFile || !*lpFile) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Result(kFileNotFound);
    }

    std::string target = NativeFromUtf16(lpFile);
    char opener[] = "xdg-open";
    char* argv[] = {opener, target.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Only the standard streams pass to the opener, whatever else is open here and
    // whether or not it was opened close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Signal state that survives exec: no blocked signals, and ignored ones the opener
    // relies on (a broken pipe, its own children) back to their defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    int err = posix_spawnp(&pid, opener, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        quillet::kernel::SetLastErrorFromErrno(err);
        return Result(CodeFromErrno(err));
    }
    Reap(pid);
    return Result(kStarted);
}
