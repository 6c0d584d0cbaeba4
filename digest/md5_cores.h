// The compression functions behind Md5Transform, and which of them it runs. Both take
// the same context and give the same results; the vector one is faster where the
// processor has it. The choice is made once, at the first use; tests and benchmarks may
// make another.
#pragma once

#include "digest/md5.h"

enum class Md5Core {
    Scalar,  // any processor
    Avx512,  // AVX-512F with AVX-512VL, its registers saved by the operating system
};

// TRUE when this processor, and the operating system under it, can run `core`.
BOOL Md5CoreSupported(Md5Core core);
// The core Md5Transform runs: the one Md5UseCore asked for, or else the faster one
// supported here.
Md5Core Md5CurrentCore();
// Makes Md5Transform run `core` from now on. FALSE, and nothing changes, when `core` is
// not supported here.
BOOL Md5UseCore(Md5Core core);

// The cores themselves, with Md5Transform's contract.
const BYTE* Md5TransformScalar(Md5Context* ctx, const BYTE* data, DWORD size);
// Only where Md5CoreSupported(Md5Core::Avx512).
const BYTE* Md5TransformAvx512(Md5Context* ctx, const BYTE* data, DWORD size);
// What Md5CoreSupported says for Md5Core::Avx512, from CPUID and XGETBV.
BOOL Md5Avx512Supported();
// Whether the vector core is the faster one on this processor (where it is supported).
BOOL Md5Avx512Faster();
// The same for the processor whose CPUID vendor string (12 characters, no NUL) and
// leaf 1 signature (EAX) are given.
BOOL Md5Avx512FasterOn(const char vendor[12], unsigned signature);
