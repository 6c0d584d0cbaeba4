// Shared by the MD5 core's tests: digests as text, test data, and a fixture that runs a
// test on one compression function and is skipped where the processor lacks it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "digest/md5_cores.h"

namespace md5_test {

inline std::string TextOf(const BYTE digest[MD5_DIGEST_SIZE])
{
    WCHAR text[MD5_TEXT_CHARS];
    Md5ToText(digest, text);
    return std::string(text, text + 32);
}

// The digest of `data` fed in pieces of the given sizes (the rest in one last piece).
inline std::string Md5InPieces(const std::vector<BYTE>& data, const std::vector<DWORD>& pieces)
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

inline std::string Md5Of(const std::vector<BYTE>& data) { return Md5InPieces(data, {}); }

inline std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

inline std::vector<BYTE> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v)
        b = static_cast<BYTE>(gen());
    return v;
}

// Byte i is the top byte of i * 2654435761 modulo 2^32: data whose digests other tools
// compute from the same one-line rule.
inline std::vector<BYTE> Pattern(size_t n)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>((static_cast<DWORD>(i) * 2654435761u) >> 24);
    return v;
}

// Runs the test with Md5Transform forced to the core it is given, and puts the core
// back afterwards.
class CoreTest : public ::testing::TestWithParam<Md5Core> {
protected:
    void SetUp() override
    {
        if (!Md5CoreSupported(GetParam()))
            GTEST_SKIP() << "this processor or its operating system lacks the core";
        m_before = Md5CurrentCore();
        ASSERT_TRUE(Md5UseCore(GetParam()));
    }
    void TearDown() override { Md5UseCore(m_before); }

private:
    Md5Core m_before = Md5Core::Scalar;
};

// For tests that switch cores themselves: the core in use before the test is the core
// in use after it, also when an assertion ends the test early.
class KeepsCore : public ::testing::Test {
protected:
    void SetUp() override { m_before = Md5CurrentCore(); }
    void TearDown() override { Md5UseCore(m_before); }

private:
    Md5Core m_before = Md5Core::Scalar;
};

inline std::string CoreName(const ::testing::TestParamInfo<Md5Core>& info)
{
    return info.param == Md5Core::Avx512 ? "Avx512" : "Scalar";
}

}  // namespace md5_test

inline void PrintTo(Md5Core core, std::ostream* out) { *out << (core == Md5Core::Avx512 ? "Avx512" : "Scalar"); }
