// The compression functions behind Md5Transform, and which of them it runs. Both take
// the same context and give the same results; the vector one is faster on some
// processors and slower on others. The choice is made once, at the first use, by
// timing both; tests and benchmarks may make another.
#pragma once

#include "digest/md5.h"

enum class Md5Core {
    Scalar,  // any processor
    Avx512,  // AVX-512F with AVX-512VL, its registers saved by the operating system
};

// TRUE when this processor, and the operating system under it, can run `core`.
BOOL Md5CoreSupported(Md5Core core);
// The core Md5Transform runs: the one Md5UseCore asked for, or else the one the trial
// found faster.
Md5Core Md5CurrentCore();
// Makes Md5Transform run `core` from now on. FALSE, and nothing changes, when `core` is
// not supported here.
BOOL Md5UseCore(Md5Core core);

// How the core was chosen: the best time of each core over the same short run, and the
// one kept. Where the vector core is not supported nothing is timed (both times are 0)
// and the scalar core is kept.
struct Md5CoreTrial {
    Md5Core faster;
    LONGLONG scalarNanoseconds;
    LONGLONG avx512Nanoseconds;
};
// The trial, run once in the process, at the first call of this or of Md5CurrentCore.
const Md5CoreTrial& Md5CoreTrialResult();

// The cores themselves, with Md5Transform's contract.
const BYTE* Md5TransformScalar(Md5Context* ctx, const BYTE* data, DWORD size);
// Only where Md5CoreSupported(Md5Core::Avx512).
const BYTE* Md5TransformAvx512(Md5Context* ctx, const BYTE* data, DWORD size);

// What CPUID and XGETBV tell about the vector core.
struct Md5CpuidRegisters {
    DWORD maxLeaf;            // CPUID leaf 0, EAX: the highest leaf there is
    DWORD leaf1Ecx;           // CPUID leaf 1, ECX
    DWORD leaf7Ebx;           // CPUID leaf 7 subleaf 0, EBX
    ULONGLONG xcr0;           // XGETBV(0), where leaf 1 says OSXSAVE; otherwise 0
};
// What Md5CoreSupported says for Md5Core::Avx512, from this processor's registers.
BOOL Md5Avx512Supported();
// The same for the registers given.
BOOL Md5Avx512SupportedOn(const Md5CpuidRegisters& registers);
