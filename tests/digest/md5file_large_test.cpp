#include "digest/md5file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "digest/md5.h"

#include "tests/digest/digest_test_support.h"

namespace {

// A sparse file past 4 GiB: offsets need OffsetHigh, sizes and the progress arithmetic
// need 64 bits. Data at the start, across the 4 GiB line and at the end; holes between.
TEST(Md5FileLarge, SparseFileBeyondFourGiB)
{
    digest_test::ScratchFolder folder;
    const std::string path = folder.Path("sparse");
    const long long length = (4LL << 30) + 0x180000 + 77;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, length), 0);
    const std::string marks[] = {"head of the file", "across the four GiB line", "tail"};
    const long long at[] = {0, (4LL << 30) - 7, length - 4};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pwrite(fd, marks[i].data(), marks[i].size(), at[i]), static_cast<ssize_t>(marks[i].size()));
    close(fd);

    digest_test::RecordingSinks sinks;
    Md5StopFlag stop{0};
    EXPECT_EQ(Md5File(&sinks, Utf16FromNative(path).c_str(), &sinks, &stop), 1);
    const size_t pieces = static_cast<size_t>((length + 0xFFFFF) / 0x100000);
    ASSERT_EQ(sinks.events.size(), pieces + 3);
    EXPECT_EQ(sinks.events[pieces], "1000");

    // The reference digest from the same content built in memory: reading 4 GiB of holes
    // through the cache once more would cost far more than the digest itself.
    MD5_CTX ref;
    MD5_Init(&ref);
    std::vector<unsigned char> piece(0x100000);
    for (long long offset = 0; offset < length; offset += static_cast<long long>(piece.size())) {
        const size_t n = static_cast<size_t>(std::min<long long>(static_cast<long long>(piece.size()), length - offset));
        std::fill(piece.begin(), piece.end(), 0);
        for (int i = 0; i < 3; ++i) {
            for (size_t k = 0; k < marks[i].size(); ++k) {
                const long long where = at[i] + static_cast<long long>(k) - offset;
                if (where >= 0 && where < static_cast<long long>(n))
                    piece[static_cast<size_t>(where)] = static_cast<unsigned char>(marks[i][k]);
            }
        }
        MD5_Update(&ref, piece.data(), n);
    }
    unsigned char expected[MD5_DIGEST_LENGTH];
    MD5_Final(expected, &ref);
    WCHAR text[MD5_TEXT_CHARS];
    Md5ToText(expected, text);
    EXPECT_EQ(sinks.events[pieces + 1], "Result " + NativeFromUtf16(text));
}

}  // namespace
