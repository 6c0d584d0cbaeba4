#include "digest/md5.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string TextOf(const BYTE digest[MD5_DIGEST_SIZE])
{
    WCHAR text[MD5_TEXT_CHARS];
    Md5ToText(digest, text);
    return std::string(text, text + 32);
}

// The digest of `data` fed in pieces of the given sizes (the rest in one last piece).
std::string Md5InPieces(const std::vector<BYTE>& data, const std::vector<DWORD>& pieces)
{
    Md5Context ctx;
    Md5Init(&ctx);
    size_t at = 0;
    for (DWORD n : pieces) {
        Md5Update(&ctx, data.data() + at, n);
        at += n;
    }
    Md5Update(&ctx, data.data() + at, static_cast<DWORD>(data.size() - at));
    BYTE digest[MD5_DIGEST_SIZE];
    Md5Final(&ctx, digest);
    return TextOf(digest);
}

std::string Md5Of(const std::vector<BYTE>& data) { return Md5InPieces(data, {}); }

std::string OpenSslMd5Of(const std::vector<BYTE>& data)
{
    BYTE digest[MD5_DIGEST_SIZE];
    MD5(data.data(), data.size(), digest);
    return TextOf(digest);
}

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

std::vector<BYTE> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v)
        b = static_cast<BYTE>(gen());
    return v;
}

TEST(Md5, Rfc1321TestSuite)
{
    const struct {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Of(Bytes(c.message)), c.digest) << '"' << c.message << '"';
}

TEST(Md5, LengthsAroundPaddingAndBufferBoundariesMatchOpenSsl)
{
    EXPECT_EQ(Md5Of(std::vector<BYTE>(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
    const size_t mib = 0x100000;
    for (size_t n : {size_t{55}, size_t{56}, size_t{57}, size_t{63}, size_t{64}, size_t{65}, size_t{119}, size_t{120},
                     size_t{128}, mib - 1, mib, mib + 1}) {
        auto data = RandomBytes(n, static_cast<unsigned>(n));
        EXPECT_EQ(Md5Of(data), OpenSslMd5Of(data)) << n << " bytes";
    }
}

TEST(Md5, RandomMessagesMatchOpenSsl)
{
    std::mt19937 gen(1321);
    for (int i = 0; i < 200; ++i) {
        auto data = RandomBytes(gen() % 5000, gen());
        ASSERT_EQ(Md5Of(data), OpenSslMd5Of(data)) << data.size() << " bytes";
    }
}

TEST(Md5, AnySplitIntoUpdatesEqualsOneCall)
{
    const auto data = RandomBytes(1000, 7);
    const std::string whole = OpenSslMd5Of(data);
    const std::vector<std::vector<DWORD>> splits = {
        {0},                        // empty call first
        {0, 0, 0, 1000, 0},         // everything in one call between empty ones
        {64, 64, 128},              // every call ends on a block boundary
        {63, 1, 0, 64},             // a block completed by a one-byte call
        {1, 62, 2},                 // a call that straddles two blocks
        {32, 32, 0, 100},           // halves of a block, then many blocks and a tail
        {999},                      // all but the last byte
        {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
    };
    for (const auto& split : splits)
        EXPECT_EQ(Md5InPieces(data, split), whole) << ::testing::PrintToString(split);

    std::vector<DWORD> bytewise(data.size() - 1, 1);
    EXPECT_EQ(Md5InPieces(data, bytewise), whole);
}

TEST(Md5, UnalignedInputGivesTheSameDigest)
{
    const auto data = RandomBytes(4096, 3);
    std::vector<BYTE> shifted(data.size() + 3);
    for (size_t offset = 1; offset < 4; ++offset) {
        std::memcpy(shifted.data() + offset, data.data(), data.size());
        Md5Context ctx;
        Md5Init(&ctx);
        Md5Update(&ctx, shifted.data() + offset, static_cast<DWORD>(data.size()));
        BYTE digest[MD5_DIGEST_SIZE];
        Md5Final(&ctx, digest);
        EXPECT_EQ(TextOf(digest), OpenSslMd5Of(data)) << "offset " << offset;
    }
}

TEST(Md5, ByteCountCarriesIntoHighWord)
{
    // 2^29 bytes in 1 MiB pieces: bytesLow wraps to 0 and the carry goes to bytesHigh;
    // compared with OpenSSL fed the same pieces.
    std::vector<BYTE> piece = RandomBytes(0x100000, 11);
    Md5Context ctx;
    Md5Init(&ctx);
    MD5_CTX ref;
    MD5_Init(&ref);
    for (int i = 0; i < 512; ++i) {
        piece[0] = static_cast<BYTE>(i);
        Md5Update(&ctx, piece.data(), static_cast<DWORD>(piece.size()));
        MD5_Update(&ref, piece.data(), piece.size());
    }
    EXPECT_EQ(ctx.bytesLow, 0u);
    EXPECT_EQ(ctx.bytesHigh, 1u);
    Md5Update(&ctx, piece.data(), 5);
    MD5_Update(&ref, piece.data(), 5);
    BYTE ours[MD5_DIGEST_SIZE], theirs[MD5_DIGEST_SIZE];
    Md5Final(&ctx, ours);
    MD5_Final(theirs, &ref);
    EXPECT_EQ(TextOf(ours), TextOf(theirs));
}

TEST(Md5, ContextIsAllZeroAfterFinal)
{
    Md5Context ctx;
    std::memset(&ctx, 0xA5, sizeof(ctx));
    Md5Init(&ctx);
    const auto data = RandomBytes(100, 5);
    Md5Update(&ctx, data.data(), static_cast<DWORD>(data.size()));
    BYTE digest[MD5_DIGEST_SIZE];
    Md5Final(&ctx, digest);
    const Md5Context zero{};
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof(ctx)), 0);
}

TEST(Md5, TransformReturnsTheAddressPastTheLastBlock)
{
    const auto data = RandomBytes(192, 9);
    Md5Context ctx;
    Md5Init(&ctx);
    EXPECT_EQ(Md5Transform(&ctx, data.data(), 192), data.data() + 192);
}

TEST(Md5, TextIsUpperCaseWithLeadingZerosInAZeroedBuffer)
{
    const BYTE digest[MD5_DIGEST_SIZE] = {0x00, 0x0A, 0xFF, 0x10, 0x01, 0xAB, 0xCD, 0xEF,
                                          0x09, 0x90, 0x5A, 0xA5, 0x12, 0x34, 0x56, 0x78};
    WCHAR text[MD5_TEXT_CHARS + 1];
    for (auto& ch : text)
        ch = u'#';
    Md5ToText(digest, text);
    EXPECT_EQ(std::u16string(text, 32), u"000AFF1001ABCDEF09905AA512345678");
    EXPECT_EQ(text[32], u'\0');
    EXPECT_EQ(text[33], u'#');  // nothing past the 33 characters
}

}  // namespace
