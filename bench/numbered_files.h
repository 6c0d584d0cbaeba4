#pragma once
// A folder of many small files for the benchmarks, each with a content of its own.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quillet::bench {

// Writes `files` files of `size` bytes into `dir`, named `prefix` and their number,
// each starting with its number so that each has its own digest. False, with the
// reason on standard error, when one cannot be written.
inline bool WriteNumberedFiles(const std::filesystem::path& dir, long files, long size, const std::string& prefix)
{
    std::vector<char> content(static_cast<size_t>(size), 'q');
    for (long i = 0; i < files; ++i) {
        std::snprintf(content.data(), content.size(), "%ld", i);
        const int fd = ::open((dir / (prefix + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written =
            fd >= 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        if (fd >= 0)
            ::close(fd);
        if (!written) {
            std::perror("write");
            return false;
        }
    }
    return true;
}

}  // namespace quillet::bench
