// Each compression function against OpenSSL's MD5 on random messages. Kept apart from
// md5_test.cpp so that a build without OpenSSL leaves out only these comparisons.
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <random>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "tests/digest/md5_test_support.h"

namespace {

using md5_test::CoreTest;
using md5_test::Md5InPieces;
using md5_test::Md5Of;
using md5_test::RandomBytes;
using md5_test::TextOf;

std::string OpenSslMd5Of(const std::vector<BYTE>& data)
{
    BYTE digest[MD5_DIGEST_SIZE];
    MD5(data.data(), data.size(), digest);
    return TextOf(digest);
}

using OpenSslTest = CoreTest;

TEST_P(OpenSslTest, RandomMessagesMatchOpenSsl)
{
    std::mt19937 gen(1321);
    for (int i = 0; i < 200; ++i) {
        auto data = RandomBytes(gen() % 5000, gen());
        ASSERT_EQ(Md5Of(data), OpenSslMd5Of(data)) << data.size() << " bytes";
    }
}

// Random content around the 1 MiB piece, fed as the digester feeds it.
TEST_P(OpenSslTest, RandomMessagesAroundTheReadMatchOpenSsl)
{
    constexpr DWORD kMiB = 0x100000;
    for (DWORD length : {kMiB - 64, kMiB - 1, kMiB, kMiB + 1, kMiB + 55, kMiB + 64, 3 * kMiB + 7}) {
        const auto data = RandomBytes(length, length);
        std::vector<DWORD> pieces(length / kMiB, kMiB);
        EXPECT_EQ(Md5InPieces(data, pieces), OpenSslMd5Of(data)) << length << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Md5, OpenSslTest, ::testing::Values(Md5Core::Scalar, Md5Core::Avx512), md5_test::CoreName);

}  // namespace
