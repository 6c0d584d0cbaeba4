#pragma once
// Reading a started program from outside, as the window benchmarks do: its CPU time,
// its /proc/PID/status fields, and the moment it went idle.

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace quillet::bench {

// User plus system time of the process, in clock ticks; -1 when it cannot be read.
inline long long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14)
            utime = std::atoll(f.c_str());
        if (i == 15) {
            stime = std::atoll(f.c_str());
            break;
        }
    }
    return utime + stime;
}

// The value of one field of /proc/PID/status ("VmRSS" gives "41260 kB"), or "?".
inline std::string StatusField(pid_t pid, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) {
            auto at = line.find_first_not_of(" \t", name.size() + 1);
            return at == std::string::npos ? "?" : line.substr(at);
        }
    return "?";
}

// Waits until the process has spent no CPU time for `quiet`, looking every `poll`;
// returns the last moment it was seen busy.
inline std::chrono::steady_clock::time_point WaitUntilIdle(pid_t pid, std::chrono::milliseconds poll,
                                                           std::chrono::milliseconds quiet)
{
    long long last = CpuTicks(pid);
    auto busySince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - busySince < quiet) {
        std::this_thread::sleep_for(poll);
        const long long now = CpuTicks(pid);
        if (now != last) {
            last = now;
            busySince = std::chrono::steady_clock::now();
        }
    }
    return busySince;
}

}  // namespace quillet::bench
