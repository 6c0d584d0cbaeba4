// Shared by the digester's tests: recording sinks, a scratch folder with files of
// known content, and OpenSSL's MD5 of a file as the reference.
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "digest/md5_interfaces.h"
#include "platform/base/encoding.h"
#include "tests/digest/md5file_cases.h"

namespace digest_test {

using md5file_cases::RecordingSinks;

// Owns a temporary folder for the length of a test and removes it with everything in it. It cannot
// be copied, since two owners would delete the same folder.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-digest-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern holds the real name only
        // after the call succeeds.
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    // A file of `length` pseudo-random bytes drawn from `seed`.
    std::string MakeFile(const std::string& name, long long length, unsigned seed) const
    {
        const std::string path = Path(name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::mt19937 gen(seed);
        std::vector<unsigned char> block(1 << 16);
        for (long long written = 0; written < length;) {
            // The block is refilled whole even when only part of it is written: 70000 bytes take
            // 65536 and then 4464. With the same seed, a shorter file is therefore a prefix of a
            // longer one.
            for (auto& b : block)
                b = static_cast<unsigned char>(gen());
            const size_t n = static_cast<size_t>(std::min<long long>(static_cast<long long>(block.size()), length - written));
            if (write(fd, block.data(), n) != static_cast<ssize_t>(n))
                break;
            written += static_cast<long long>(n);
        }
        close(fd);
        return path;
    }

    // A file of `length` bytes of the digester's case pattern.
    std::string MakePatternFile(const std::string& name, long long length) const
    {
        const std::string path = Path(name);
        const std::vector<BYTE> bytes = md5file_cases::Pattern(length);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (size_t written = 0; written < bytes.size();) {
            // A partial write is resumed where it stopped; an error or a write of nothing ends the
            // loop.
            const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        close(fd);
        return path;
    }

private:
    std::string m_path;
};

// Reads in pieces of 1 MiB, so a file need not fit in memory, and returns the digest as 32
// upper-case hexadecimal digits.
inline std::string OpenSslMd5OfFile(const std::string& path)
{
    MD5_CTX ctx;
    MD5_Init(&ctx);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<unsigned char> block(1 << 20);
    for (ssize_t n; (n = read(fd, block.data(), block.size())) > 0;)
        MD5_Update(&ctx, block.data(), static_cast<size_t>(n));
    close(fd);
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_Final(digest, &ctx);
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : digest) {
        // High half first, and both halves always written, so the byte 0x0A becomes 0A.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The count includes the descriptor that the iterator itself holds on the directory. Two results
// can be compared with each other, but one alone is not the number the program opened. Needs
// Linux's /proc.
inline int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace digest_test
