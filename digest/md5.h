// MD5 (RFC 1321): one running context per message, fed in any number of pieces.
#pragma once

#include "platform/win32.h"

struct Md5Context {
    DWORD bytesLow;   // bytes fed so far, modulo 2^29
    DWORD bytesHigh;  // bytes fed so far, divided by 2^29
    DWORD stateA;
    DWORD stateB;
    DWORD stateC;
    DWORD stateD;
    BYTE tail[64];    // pending bytes of the incomplete block: bytesLow mod 64 of them
    DWORD words[16];  // the block being compressed, decoded little-endian
};

constexpr int MD5_DIGEST_SIZE = 16;
constexpr int MD5_TEXT_CHARS = 33;  // 32 digits and the NUL

void Md5Init(Md5Context* ctx);
void Md5Update(Md5Context* ctx, const void* data, DWORD size);
// Leaves every field of ctx zero; Md5Init must run again before the next message.
void Md5Final(Md5Context* ctx, BYTE out[MD5_DIGEST_SIZE]);
// Compresses size / 64 whole blocks (size a non-zero multiple of 64) and returns the
// address just past the last one.
const BYTE* Md5Transform(Md5Context* ctx, const BYTE* data, DWORD size);
// 32 upper-case hexadecimal digits, first byte first, into a zeroed 33-character buffer.
void Md5ToText(const BYTE data[MD5_DIGEST_SIZE], WCHAR out[MD5_TEXT_CHARS]);
