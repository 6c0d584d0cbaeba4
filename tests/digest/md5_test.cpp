// The MD5 core on each compression function: known digests, the two cores against each
// other, the check of whether the vector core can run, and the choice between the two.
// The comparisons with OpenSSL are in md5_openssl_test.cpp.
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "digest/md5_cores.h"
#include "tests/digest/md5_test_support.h"

namespace {

using md5_test::Bytes;
using md5_test::CoreTest;
using md5_test::KeepsCore;
using md5_test::Md5InPieces;
using md5_test::Md5Of;
using md5_test::Pattern;
using md5_test::RandomBytes;
using md5_test::TextOf;

TEST_P(CoreTest, Rfc1321TestSuite)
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
    EXPECT_EQ(Md5Of(std::vector<BYTE>(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
}

// Lengths on both sides of the 64-byte block, of the 56 bytes after which the length
// needs a block of its own, and of the 1 MiB piece the digester feeds; in one call and
// in 1 MiB pieces. The digests are md5sum's of the same bytes.
TEST_P(CoreTest, LengthsAroundTheBlockAndTheRead)
{
    constexpr DWORD kMiB = 0x100000;
    const struct {
        DWORD length;
        const char* digest;
    } cases[] = {
        {0, "D41D8CD98F00B204E9800998ECF8427E"},        {1, "93B885ADFE0DA089CDF634904FD59F71"},
        {55, "1EEC39E439A0686E0F16143C93E65544"},       {56, "99D69C39EC90AF2FB1496B6E9C6C764D"},
        {57, "E2268186BE6F4E7349B13E79170BFA06"},       {63, "6BB048B09BCADBCDFD181977323CDFD0"},
        {64, "E2EA14EC96AD97249814FE4E07E09782"},       {65, "6EEFE2EAF8F76D19FB53CBF452E5A331"},
        {119, "34EC2DD3B6FCE7EDB56CD76666F819BF"},      {120, "06365E9CD131EEC736E29727AB0608DD"},
        {127, "CB5991182D127F0459EE9EA350D938F8"},      {128, "13D609089CC8E2E7BDF3168EFEE8EF0A"},
        {129, "3B0641403EAF28FCE93D313CEA189879"},      {kMiB - 65, "190632CD0994F3099A15CB575CB05F5D"},
        {kMiB - 64, "429726794E9C5EE9CB5B0F198E01EF26"}, {kMiB - 1, "D3CBBAC3504DED3104D3186F6FDCD715"},
        {kMiB, "900FAD0E36BE8D5BA0CB1653208C9F07"},      {kMiB + 1, "030183CB4D095748263E646164FBDBDA"},
        {kMiB + 63, "A0D62CF473EFDE150B966B5F0A22F01D"}, {kMiB + 64, "13514EDB38211B24C56EB8F7A316613B"},
        {kMiB + 65, "EC7473E5BAAEE3CD28926941C5533DFC"},
    };
    const std::vector<BYTE> all = Pattern(kMiB + 65);
    for (const auto& c : cases) {
        const std::vector<BYTE> data(all.begin(), all.begin() + c.length);
        EXPECT_EQ(Md5Of(data), c.digest) << c.length << " bytes in one call";
        if (c.length > kMiB) {
            EXPECT_EQ(Md5InPieces(data, {kMiB}), c.digest) << c.length << " bytes in 1 MiB pieces";
        }
    }
}

TEST_P(CoreTest, AnySplitIntoUpdatesEqualsOneCall)
{
    const auto data = RandomBytes(1000, 7);
    const std::string whole = Md5Of(data);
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

TEST_P(CoreTest, UnalignedInputGivesTheSameDigest)
{
    const auto data = RandomBytes(4096, 3);
    const std::string aligned = Md5Of(data);
    std::vector<BYTE> shifted(data.size() + 3);
    for (size_t offset = 1; offset < 4; ++offset) {
        std::memcpy(shifted.data() + offset, data.data(), data.size());
        Md5Context ctx;
        Md5Init(&ctx);
        Md5Update(&ctx, shifted.data() + offset, static_cast<DWORD>(data.size()));
        BYTE digest[MD5_DIGEST_SIZE];
        Md5Final(&ctx, digest);
        EXPECT_EQ(TextOf(digest), aligned) << "offset " << offset;
    }
}

TEST_P(CoreTest, ContextIsAllZeroAfterFinal)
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

TEST_P(CoreTest, TransformReturnsTheAddressPastTheLastBlock)
{
    const auto data = RandomBytes(192, 9);
    Md5Context ctx;
    Md5Init(&ctx);
    EXPECT_EQ(Md5Transform(&ctx, data.data(), 192), data.data() + 192);
}

INSTANTIATE_TEST_SUITE_P(Md5, CoreTest, ::testing::Values(Md5Core::Scalar, Md5Core::Avx512), md5_test::CoreName);

// The vector core against the scalar one: whole messages of random lengths, and runs
// of blocks from random chaining states, so that no state or length is special.
using Md5Cores = KeepsCore;

TEST_F(Md5Cores, VectorCoreMatchesScalarCore)
{
    if (!Md5CoreSupported(Md5Core::Avx512))
        GTEST_SKIP() << "this processor or its operating system has no AVX-512F with AVX-512VL";
    std::mt19937 gen(1321);
    for (int i = 0; i < 300; ++i) {
        const auto data = RandomBytes(gen() % 5000, gen());
        ASSERT_TRUE(Md5UseCore(Md5Core::Scalar));
        const std::string scalar = Md5Of(data);
        ASSERT_TRUE(Md5UseCore(Md5Core::Avx512));
        ASSERT_EQ(Md5Of(data), scalar) << data.size() << " bytes";
    }

    const auto blocks = RandomBytes(64 * 40, 17);
    for (int i = 0; i < 100; ++i) {
        Md5Context scalar{};
        scalar.stateA = gen();
        scalar.stateB = gen();
        scalar.stateC = gen();
        scalar.stateD = gen();
        Md5Context vector = scalar;
        const DWORD size = 64 * (1 + gen() % 40);
        ASSERT_EQ(Md5TransformScalar(&scalar, blocks.data(), size), blocks.data() + size);
        ASSERT_EQ(Md5TransformAvx512(&vector, blocks.data(), size), blocks.data() + size);
        ASSERT_EQ(vector.stateA, scalar.stateA) << size << " bytes";
        ASSERT_EQ(vector.stateB, scalar.stateB);
        ASSERT_EQ(vector.stateC, scalar.stateC);
        ASSERT_EQ(vector.stateD, scalar.stateD);
    }
}

// The support check on the register values it reads: every one of its conditions,
// dropped, lets the vector core run where it would fault or lose registers on a task
// switch. The bits are the processor manuals', written out here on their own.
TEST(Md5Avx512Support, NeedsEveryFeatureAndEveryRegisterState)
{
    constexpr DWORD kOsxsave = 1u << 27;    // leaf 1 ECX
    constexpr DWORD kAvx512F = 1u << 16;    // leaf 7 EBX
    constexpr DWORD kAvx512Vl = 1u << 31;   // leaf 7 EBX
    constexpr ULONGLONG kSse = 1u << 1;     // XCR0: XMM registers
    constexpr ULONGLONG kAvx = 1u << 2;     // upper halves of the YMM registers
    constexpr ULONGLONG kOpmask = 1u << 5;  // k0-k7
    constexpr ULONGLONG kZmmHi256 = 1u << 6;
    constexpr ULONGLONG kHi16Zmm = 1u << 7;
    constexpr ULONGLONG kAllStates = 1 | kSse | kAvx | kOpmask | kZmmHi256 | kHi16Zmm;
    // A Zen 5 guest's values: every other feature and state there is too.
    const Md5CpuidRegisters all = {0x1C, 0xFFFA3203, 0xF1BF07AB, 0xE7};
    ASSERT_EQ(all.leaf1Ecx & kOsxsave, kOsxsave);
    ASSERT_EQ(all.leaf7Ebx & (kAvx512F | kAvx512Vl), kAvx512F | kAvx512Vl);
    ASSERT_EQ(all.xcr0, kAllStates);

    const auto with = [&](void (*change)(Md5CpuidRegisters&)) {
        Md5CpuidRegisters r = all;
        change(r);
        return r;
    };
    const struct {
        const char* name;
        Md5CpuidRegisters registers;
        BOOL supported;
    } cases[] = {
        {"all present", all, TRUE},
        {"only the bits it needs", {7, kOsxsave, kAvx512F | kAvx512Vl, kAllStates & ~1ull}, TRUE},
        {"more register states saved (PKRU, AMX)", with([](auto& r) { r.xcr0 |= 0x60200; }), TRUE},
        {"OSXSAVE off", with([](auto& r) { r.leaf1Ecx &= ~kOsxsave; }), FALSE},
        {"no leaf 7", with([](auto& r) { r.maxLeaf = 6; }), FALSE},
        {"AVX-512F without VL", with([](auto& r) { r.leaf7Ebx &= ~kAvx512Vl; }), FALSE},
        {"AVX-512VL without F", with([](auto& r) { r.leaf7Ebx &= ~kAvx512F; }), FALSE},
        {"XCR0 without XMM state", with([](auto& r) { r.xcr0 &= ~kSse; }), FALSE},
        {"XCR0 without YMM state", with([](auto& r) { r.xcr0 &= ~kAvx; }), FALSE},
        {"XCR0 without opmask", with([](auto& r) { r.xcr0 &= ~kOpmask; }), FALSE},
        {"XCR0 without ZMM_Hi256", with([](auto& r) { r.xcr0 &= ~kZmmHi256; }), FALSE},
        {"XCR0 without Hi16_ZMM", with([](auto& r) { r.xcr0 &= ~kHi16Zmm; }), FALSE},
        {"AVX2 state only, as a system without AVX-512 support gives", with([](auto& r) { r.xcr0 = 7; }), FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Avx512SupportedOn(c.registers), c.supported) << c.name;
}

// The core in use, where no test forced one (each puts back the core it found), is the
// one the trial found faster, and the trial timed both cores where both run.
TEST(Md5CoreChoice, KeepsTheFasterCoreOfTheTrial)
{
    const Md5CoreTrial trial = Md5CoreTrialResult();
    EXPECT_EQ(Md5CurrentCore(), trial.faster);
    if (!Md5CoreSupported(Md5Core::Avx512)) {
        EXPECT_EQ(trial.faster, Md5Core::Scalar);
        EXPECT_EQ(trial.scalarNanoseconds, 0);
        EXPECT_EQ(trial.avx512Nanoseconds, 0);
        return;
    }
    EXPECT_GT(trial.scalarNanoseconds, 0);
    EXPECT_GT(trial.avx512Nanoseconds, 0);
    EXPECT_EQ(trial.faster, trial.avx512Nanoseconds < trial.scalarNanoseconds ? Md5Core::Avx512 : Md5Core::Scalar)
        << "scalar " << trial.scalarNanoseconds << " ns, vector " << trial.avx512Nanoseconds << " ns";
    // Run once: a second trial would time other figures.
    EXPECT_EQ(Md5CoreTrialResult().scalarNanoseconds, trial.scalarNanoseconds);
    EXPECT_EQ(Md5CoreTrialResult().avx512Nanoseconds, trial.avx512Nanoseconds);
}

TEST_F(Md5Cores, ChosenCoreIsSupportedAndCanBeForced)
{
    EXPECT_TRUE(Md5CoreSupported(Md5CurrentCore()));
    ASSERT_TRUE(Md5UseCore(Md5Core::Scalar));
    EXPECT_EQ(Md5CurrentCore(), Md5Core::Scalar);
    EXPECT_EQ(Md5UseCore(Md5Core::Avx512), Md5CoreSupported(Md5Core::Avx512));
    EXPECT_EQ(Md5CurrentCore(), Md5CoreSupported(Md5Core::Avx512) ? Md5Core::Avx512 : Md5Core::Scalar);
}

TEST(Md5, ByteCountCarriesIntoHighWord)
{
    // 2^29 bytes in 1 MiB pieces: bytesLow wraps to 0 and the carry goes to bytesHigh.
    // The digest is md5sum's of the same 2^29 + 5 bytes.
    std::vector<BYTE> piece = Pattern(0x100000);
    Md5Context ctx;
    Md5Init(&ctx);
    for (int i = 0; i < 512; ++i) {
        piece[0] = static_cast<BYTE>(i);
        Md5Update(&ctx, piece.data(), static_cast<DWORD>(piece.size()));
    }
    EXPECT_EQ(ctx.bytesLow, 0u);
    EXPECT_EQ(ctx.bytesHigh, 1u);
    Md5Update(&ctx, piece.data(), 5);
    BYTE digest[MD5_DIGEST_SIZE];
    Md5Final(&ctx, digest);
    EXPECT_EQ(TextOf(digest), "FB01B7BDA62C1079E15ECB71F365A415");
}

TEST(Md5, TextIsUpperCaseWithLeadingZerosInAZeroedBuffer)
{
    const BYTE digest[MD5_DIGEST_SIZE] = {0x00, 0x0A, 0xFF, 0x10, 0x01, 0xAB, 0xCD, 0xEF,
                                          0x09, 0x90, 0x5A, 0xA5, 0x12, 0x34, 0x56, 0x78};
    WCHAR text[MD5_TEXT_CHARS + 1];
    for (auto& ch : text)
        ch = '#';
    Md5ToText(digest, text);
    EXPECT_EQ(std::string(text, text + 32), "000AFF1001ABCDEF09905AA512345678");
    EXPECT_EQ(text[32], WCHAR{0});
    EXPECT_EQ(text[33], WCHAR{'#'});  // nothing past the 33 characters
}

}  // namespace
