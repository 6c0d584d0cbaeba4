// The compression function for processors with AVX-512F and AVX-512VL. Built without a
// global instruction-set switch: only the functions below carry the target, so the
// program still runs on any x86 processor, and this one is called only where
// Md5Avx512Supported says so.
//
// One MD5 stream is bound by the chain through its newest word: each step waits on the
// one before. Here the four chaining words live in the lowest lane of vector registers,
// where one vpternlogd computes any of the four round functions and vprold rotates, so a
// step costs four dependent operations on that word: the round function, the add, the
// rotate and the add of `b`, against five for the F and I steps of the scalar core. The
// message word and the constant go into `a` first, off the chain. The other lanes are
// never read. It pays only where those operations take one cycle, as the scalar ones
// do; where they take two (AMD's family 1Ah), it runs at a little over half the scalar
// core's speed. Nothing the processor reports says which kind it is, so the core is
// chosen by timing both (md5_cores.cpp).
#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "digest/md5_cores.h"

#define MD5_AVX512 __attribute__((target("avx512f,avx512vl")))

// vpternlogd truth tables over (b, c, d): bit (b << 2 | c << 1 | d) of the table is the
// function's value for those bits.
#define MD5_TABLE_F 0xCA  // (b & c) | (~b & d)
#define MD5_TABLE_G 0xE4  // (b & d) | (c & ~d)
#define MD5_TABLE_H 0x96  // b ^ c ^ d
#define MD5_TABLE_I 0x39  // c ^ (b | ~d)

// Message word k of the block plus the step's constant, in the lowest lane. x86 is
// little-endian, so the word is the four bytes as they are; memcpy needs no alignment.
#define MD5_WORD(k, t) _mm_cvtsi32_si128(static_cast<int>(Md5LoadWord(data + 4 * (k)) + (t)))

// The empty asm keeps the compiler from reassociating the sums, which would put the
// word and constant after the round function, one more add on the chain.
#define MD5_STEP(table, a, b, c, d, k, t, s)                                  \
    (a) = _mm_add_epi32((a), MD5_WORD(k, t));                                 \
    asm("" : "+v"(a));                                                        \
    (a) = _mm_add_epi32((a), _mm_ternarylogic_epi32((b), (c), (d), (table))); \
    (a) = _mm_rol_epi32((a), (s));                                            \
    (a) = _mm_add_epi32((a), (b))

namespace {

inline DWORD Md5LoadWord(const BYTE* p)
{
    DWORD word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

// The extended control register 0: which register states the operating system saves.
__attribute__((target("xsave"))) ULONGLONG EnabledRegisterStates() { return _xgetbv(0); }

}  // namespace

BOOL Md5Avx512SupportedOn(const Md5CpuidRegisters& registers)
{
    // OSXSAVE: the operating system manages the register states, and XCR0 says which.
    if ((registers.leaf1Ecx & bit_OSXSAVE) == 0)
        return FALSE;
    // Past the highest leaf, CPUID answers with another leaf's values.
    if (registers.maxLeaf < 7)
        return FALSE;
    if ((registers.leaf7Ebx & bit_AVX512F) == 0 || (registers.leaf7Ebx & bit_AVX512VL) == 0)
        return FALSE;
    // SSE and AVX state (bits 1, 2), the mask registers (5), the upper halves of the
    // first sixteen vector registers (6) and the sixteen others (7): without all of them
    // saved on a task switch, the instructions fault or lose state.
    constexpr ULONGLONG kAvx512States = 0xE6;
    return (registers.xcr0 & kAvx512States) == kAvx512States ? TRUE : FALSE;
}

BOOL Md5Avx512Supported()
{
    Md5CpuidRegisters registers{};
    // 0 where the processor has no CPUID at all.
    registers.maxLeaf = __get_cpuid_max(0, nullptr);
    if (registers.maxLeaf == 0)
        return FALSE;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    registers.leaf1Ecx = ecx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    registers.leaf7Ebx = ebx;
    // XGETBV itself faults where OSXSAVE is clear.
    if ((registers.leaf1Ecx & bit_OSXSAVE) != 0)
        registers.xcr0 = EnabledRegisterStates();
    return Md5Avx512SupportedOn(registers);
}

MD5_AVX512 const BYTE* Md5TransformAvx512(Md5Context* ctx, const BYTE* data, DWORD size)
{
    DWORD sa = ctx->stateA;
    DWORD sb = ctx->stateB;
    DWORD sc = ctx->stateC;
    DWORD sd = ctx->stateD;
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(sa));
    __m128i b = _mm_cvtsi32_si128(static_cast<int>(sb));
    __m128i c = _mm_cvtsi32_si128(static_cast<int>(sc));
    __m128i d = _mm_cvtsi32_si128(static_cast<int>(sd));

    do {
        // Round 1
        MD5_STEP(MD5_TABLE_F, a, b, c, d, 0, 0xD76AA478, 7);
        MD5_STEP(MD5_TABLE_F, d, a, b, c, 1, 0xE8C7B756, 12);
        MD5_STEP(MD5_TABLE_F, c, d, a, b, 2, 0x242070DB, 17);
        MD5_STEP(MD5_TABLE_F, b, c, d, a, 3, 0xC1BDCEEE, 22);
        MD5_STEP(MD5_TABLE_F, a, b, c, d, 4, 0xF57C0FAF, 7);
        MD5_STEP(MD5_TABLE_F, d, a, b, c, 5, 0x4787C62A, 12);
        MD5_STEP(MD5_TABLE_F, c, d, a, b, 6, 0xA8304613, 17);
        MD5_STEP(MD5_TABLE_F, b, c, d, a, 7, 0xFD469501, 22);
        MD5_STEP(MD5_TABLE_F, a, b, c, d, 8, 0x698098D8, 7);
        MD5_STEP(MD5_TABLE_F, d, a, b, c, 9, 0x8B44F7AF, 12);
        MD5_STEP(MD5_TABLE_F, c, d, a, b, 10, 0xFFFF5BB1, 17);
        MD5_STEP(MD5_TABLE_F, b, c, d, a, 11, 0x895CD7BE, 22);
        MD5_STEP(MD5_TABLE_F, a, b, c, d, 12, 0x6B901122, 7);
        MD5_STEP(MD5_TABLE_F, d, a, b, c, 13, 0xFD987193, 12);
        MD5_STEP(MD5_TABLE_F, c, d, a, b, 14, 0xA679438E, 17);
        MD5_STEP(MD5_TABLE_F, b, c, d, a, 15, 0x49B40821, 22);

        // Round 2
        MD5_STEP(MD5_TABLE_G, a, b, c, d, 1, 0xF61E2562, 5);
        MD5_STEP(MD5_TABLE_G, d, a, b, c, 6, 0xC040B340, 9);
        MD5_STEP(MD5_TABLE_G, c, d, a, b, 11, 0x265E5A51, 14);
        MD5_STEP(MD5_TABLE_G, b, c, d, a, 0, 0xE9B6C7AA, 20);
        MD5_STEP(MD5_TABLE_G, a, b, c, d, 5, 0xD62F105D, 5);
        MD5_STEP(MD5_TABLE_G, d, a, b, c, 10, 0x02441453, 9);
        MD5_STEP(MD5_TABLE_G, c, d, a, b, 15, 0xD8A1E681, 14);
        MD5_STEP(MD5_TABLE_G, b, c, d, a, 4, 0xE7D3FBC8, 20);
        MD5_STEP(MD5_TABLE_G, a, b, c, d, 9, 0x21E1CDE6, 5);
        MD5_STEP(MD5_TABLE_G, d, a, b, c, 14, 0xC33707D6, 9);
        MD5_STEP(MD5_TABLE_G, c, d, a, b, 3, 0xF4D50D87, 14);
        MD5_STEP(MD5_TABLE_G, b, c, d, a, 8, 0x455A14ED, 20);
        MD5_STEP(MD5_TABLE_G, a, b, c, d, 13, 0xA9E3E905, 5);
        MD5_STEP(MD5_TABLE_G, d, a, b, c, 2, 0xFCEFA3F8, 9);
        MD5_STEP(MD5_TABLE_G, c, d, a, b, 7, 0x676F02D9, 14);
        MD5_STEP(MD5_TABLE_G, b, c, d, a, 12, 0x8D2A4C8A, 20);

        // Round 3
        MD5_STEP(MD5_TABLE_H, a, b, c, d, 5, 0xFFFA3942, 4);
        MD5_STEP(MD5_TABLE_H, d, a, b, c, 8, 0x8771F681, 11);
        MD5_STEP(MD5_TABLE_H, c, d, a, b, 11, 0x6D9D6122, 16);
        MD5_STEP(MD5_TABLE_H, b, c, d, a, 14, 0xFDE5380C, 23);
        MD5_STEP(MD5_TABLE_H, a, b, c, d, 1, 0xA4BEEA44, 4);
        MD5_STEP(MD5_TABLE_H, d, a, b, c, 4, 0x4BDECFA9, 11);
        MD5_STEP(MD5_TABLE_H, c, d, a, b, 7, 0xF6BB4B60, 16);
        MD5_STEP(MD5_TABLE_H, b, c, d, a, 10, 0xBEBFBC70, 23);
        MD5_STEP(MD5_TABLE_H, a, b, c, d, 13, 0x289B7EC6, 4);
        MD5_STEP(MD5_TABLE_H, d, a, b, c, 0, 0xEAA127FA, 11);
        MD5_STEP(MD5_TABLE_H, c, d, a, b, 3, 0xD4EF3085, 16);
        MD5_STEP(MD5_TABLE_H, b, c, d, a, 6, 0x04881D05, 23);
        MD5_STEP(MD5_TABLE_H, a, b, c, d, 9, 0xD9D4D039, 4);
        MD5_STEP(MD5_TABLE_H, d, a, b, c, 12, 0xE6DB99E5, 11);
        MD5_STEP(MD5_TABLE_H, c, d, a, b, 15, 0x1FA27CF8, 16);
        MD5_STEP(MD5_TABLE_H, b, c, d, a, 2, 0xC4AC5665, 23);

        // Round 4
        MD5_STEP(MD5_TABLE_I, a, b, c, d, 0, 0xF4292244, 6);
        MD5_STEP(MD5_TABLE_I, d, a, b, c, 7, 0x432AFF97, 10);
        MD5_STEP(MD5_TABLE_I, c, d, a, b, 14, 0xAB9423A7, 15);
        MD5_STEP(MD5_TABLE_I, b, c, d, a, 5, 0xFC93A039, 21);
        MD5_STEP(MD5_TABLE_I, a, b, c, d, 12, 0x655B59C3, 6);
        MD5_STEP(MD5_TABLE_I, d, a, b, c, 3, 0x8F0CCC92, 10);
        MD5_STEP(MD5_TABLE_I, c, d, a, b, 10, 0xFFEFF47D, 15);
        MD5_STEP(MD5_TABLE_I, b, c, d, a, 1, 0x85845DD1, 21);
        MD5_STEP(MD5_TABLE_I, a, b, c, d, 8, 0x6FA87E4F, 6);
        MD5_STEP(MD5_TABLE_I, d, a, b, c, 15, 0xFE2CE6E0, 10);
        MD5_STEP(MD5_TABLE_I, c, d, a, b, 6, 0xA3014314, 15);
        MD5_STEP(MD5_TABLE_I, b, c, d, a, 13, 0x4E0811A1, 21);
        MD5_STEP(MD5_TABLE_I, a, b, c, d, 4, 0xF7537E82, 6);
        MD5_STEP(MD5_TABLE_I, d, a, b, c, 11, 0xBD3AF235, 10);
        MD5_STEP(MD5_TABLE_I, c, d, a, b, 2, 0x2AD7D2BB, 15);
        MD5_STEP(MD5_TABLE_I, b, c, d, a, 9, 0xEB86D391, 21);

        // The words before the block are kept as plain integers: a 32-bit build has only
        // eight vector registers, and these are needed once per block, far off the chain.
        a = _mm_add_epi32(a, _mm_cvtsi32_si128(static_cast<int>(sa)));
        b = _mm_add_epi32(b, _mm_cvtsi32_si128(static_cast<int>(sb)));
        c = _mm_add_epi32(c, _mm_cvtsi32_si128(static_cast<int>(sc)));
        d = _mm_add_epi32(d, _mm_cvtsi32_si128(static_cast<int>(sd)));
        sa = static_cast<DWORD>(_mm_cvtsi128_si32(a));
        sb = static_cast<DWORD>(_mm_cvtsi128_si32(b));
        sc = static_cast<DWORD>(_mm_cvtsi128_si32(c));
        sd = static_cast<DWORD>(_mm_cvtsi128_si32(d));

        data += 64;
        size -= 64;
    } while (size >= 64);

    ctx->stateA = sa;
    ctx->stateB = sb;
    ctx->stateC = sc;
    ctx->stateD = sd;
    return data;
}
