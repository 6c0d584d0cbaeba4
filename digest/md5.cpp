/*
 * Computes MD5 digests incrementally and renders them as hexadecimal text. A message goes through
 * Md5Init, then Md5Update once per piece, then Md5Final, all sharing one Md5Context that holds the
 * byte count, the four chaining words and the unfinished block. Md5Update passes whole blocks
 * straight from the caller's memory to Md5Transform and keeps only the remainder in the context;
 * Md5Final pads that remainder and compresses it the same way. Md5Transform hands the blocks to
 * the scalar core here or to the AVX-512 one, which both advance the same chaining words.
 */
#include "digest/md5.h"

#include <cstring>

#include "digest/md5_cores.h"

// The step functions are written for the dependency chain through `a`, which is what
// bounds one MD5 stream: the message word and the constant go into `a` before the
// round function, and each function lets as little as possible wait on `b`, the word
// computed by the step before.
#define MD5_F(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
// The inner parentheses matter for speed: c ^ d is ready before b is, so only one XOR waits on the
// previous step.
#define MD5_H(b, c, d) ((b) ^ ((c) ^ (d)))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))
// s must lie between 1 and 31, since a shift of a 32-bit value by 32 is undefined. The steps use 4
// to 23.
#define MD5_ROTL(x, s) (((x) << (s)) | ((x) >> (32 - (s))))

// Expands to several statements without a wrapping block, so it can't be the body of an unbraced
// if or loop. Only a is written, and it is evaluated repeatedly, so it must be a plain variable.
#define MD5_STEP_F(a, b, c, d, x, t, s) \
    (a) += (x) + (t);                   \
    (a) += MD5_F(b, c, d);              \
    (a) = MD5_ROTL(a, s);               \
    (a) += (b)
// G(b, c, d) = (b & d) | (c & ~d); the two terms never overlap, so it is their sum,
// and the one that does not need `b` goes in first.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
    (a) += (x) + (t);                   \
    (a) += ~(d) & (c);                  \
    (a) += (d) & (b);                   \
    (a) = MD5_ROTL(a, s);               \
    (a) += (b)
#define MD5_STEP_H(a, b, c, d, x, t, s) \
    (a) += (x) + (t);                   \
    (a) += MD5_H(b, c, d);              \
    (a) = MD5_ROTL(a, s);               \
    (a) += (b)
#define MD5_STEP_I(a, b, c, d, x, t, s) \
    (a) += (x) + (t);                   \
    (a) += MD5_I(b, c, d);              \
    (a) = MD5_ROTL(a, s);               \
    (a) += (b)

// Little-endian, one byte at a time: the caller's buffer needs no alignment.
#define MD5_DECODE(p) \
    (static_cast<DWORD>((p)[0]) | (static_cast<DWORD>((p)[1]) << 8) | (static_cast<DWORD>((p)[2]) << 16) | (static_cast<DWORD>((p)[3]) << 24))

// Shifting makes the byte order independent of the host: 0x67452301 is stored as 01 23 45 67, at
// any alignment.
static void Md5Store32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// Leaves tail and words unset. That is harmless because tail is read only as far as bytesLow says
// it was filled, and words are decoded before each use.
void Md5Init(Md5Context* ctx)
{
    ctx->bytesLow = 0;
    ctx->bytesHigh = 0;
    ctx->stateA = 0x67452301;
    ctx->stateB = 0xEFCDAB89;
    ctx->stateC = 0x98BADCFE;
    ctx->stateD = 0x10325476;
}

const BYTE* Md5TransformScalar(Md5Context* ctx, const BYTE* data, DWORD size)
{
    DWORD* x = ctx->words;
    DWORD a = ctx->stateA;
    DWORD b = ctx->stateB;
    DWORD c = ctx->stateC;
    DWORD d = ctx->stateD;

    // The size is tested after the body, so a size of 0 would read a block and then wrap to a huge
    // count; callers must pass at least 64.
    do {
        x[0] = MD5_DECODE(data + 0);
        x[1] = MD5_DECODE(data + 4);
        x[2] = MD5_DECODE(data + 8);
        x[3] = MD5_DECODE(data + 12);
        x[4] = MD5_DECODE(data + 16);
        x[5] = MD5_DECODE(data + 20);
        x[6] = MD5_DECODE(data + 24);
        x[7] = MD5_DECODE(data + 28);
        x[8] = MD5_DECODE(data + 32);
        x[9] = MD5_DECODE(data + 36);
        x[10] = MD5_DECODE(data + 40);
        x[11] = MD5_DECODE(data + 44);
        x[12] = MD5_DECODE(data + 48);
        x[13] = MD5_DECODE(data + 52);
        x[14] = MD5_DECODE(data + 56);
        x[15] = MD5_DECODE(data + 60);

        // The chaining words from before this block, added back after the 64 steps.
        const DWORD sa = a;
        const DWORD sb = b;
        const DWORD sc = c;
        const DWORD sd = d;

        // Round 1
        MD5_STEP_F(a, b, c, d, x[0], 0xD76AA478, 7);
        // The arguments rotate instead of the values: each step overwrites its first argument, and
        // after four steps the names are back in their starting places.
        MD5_STEP_F(d, a, b, c, x[1], 0xE8C7B756, 12);
        MD5_STEP_F(c, d, a, b, x[2], 0x242070DB, 17);
        MD5_STEP_F(b, c, d, a, x[3], 0xC1BDCEEE, 22);
        MD5_STEP_F(a, b, c, d, x[4], 0xF57C0FAF, 7);
        MD5_STEP_F(d, a, b, c, x[5], 0x4787C62A, 12);
        MD5_STEP_F(c, d, a, b, x[6], 0xA8304613, 17);
        MD5_STEP_F(b, c, d, a, x[7], 0xFD469501, 22);
        MD5_STEP_F(a, b, c, d, x[8], 0x698098D8, 7);
        MD5_STEP_F(d, a, b, c, x[9], 0x8B44F7AF, 12);
        MD5_STEP_F(c, d, a, b, x[10], 0xFFFF5BB1, 17);
        MD5_STEP_F(b, c, d, a, x[11], 0x895CD7BE, 22);
        MD5_STEP_F(a, b, c, d, x[12], 0x6B901122, 7);
        MD5_STEP_F(d, a, b, c, x[13], 0xFD987193, 12);
        MD5_STEP_F(c, d, a, b, x[14], 0xA679438E, 17);
        MD5_STEP_F(b, c, d, a, x[15], 0x49B40821, 22);

        // Round 2
        MD5_STEP_G(a, b, c, d, x[1], 0xF61E2562, 5);
        // Round 2 takes the words five apart from 1, modulo 16: 1, 6, 11, then 16 wraps to 0.
        MD5_STEP_G(d, a, b, c, x[6], 0xC040B340, 9);
        MD5_STEP_G(c, d, a, b, x[11], 0x265E5A51, 14);
        MD5_STEP_G(b, c, d, a, x[0], 0xE9B6C7AA, 20);
        MD5_STEP_G(a, b, c, d, x[5], 0xD62F105D, 5);
        MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP_G(c, d, a, b, x[15], 0xD8A1E681, 14);
        MD5_STEP_G(b, c, d, a, x[4], 0xE7D3FBC8, 20);
        MD5_STEP_G(a, b, c, d, x[9], 0x21E1CDE6, 5);
        MD5_STEP_G(d, a, b, c, x[14], 0xC33707D6, 9);
        MD5_STEP_G(c, d, a, b, x[3], 0xF4D50D87, 14);
        MD5_STEP_G(b, c, d, a, x[8], 0x455A14ED, 20);
        MD5_STEP_G(a, b, c, d, x[13], 0xA9E3E905, 5);
        MD5_STEP_G(d, a, b, c, x[2], 0xFCEFA3F8, 9);
        MD5_STEP_G(c, d, a, b, x[7], 0x676F02D9, 14);
        MD5_STEP_G(b, c, d, a, x[12], 0x8D2A4C8A, 20);

        // Round 3
        MD5_STEP_H(a, b, c, d, x[5], 0xFFFA3942, 4);
        // Round 3 goes three apart from 5, modulo 16: 5, 8, 11, 14, then 17 wraps to 1.
        MD5_STEP_H(d, a, b, c, x[8], 0x8771F681, 11);
        MD5_STEP_H(c, d, a, b, x[11], 0x6D9D6122, 16);
        MD5_STEP_H(b, c, d, a, x[14], 0xFDE5380C, 23);
        MD5_STEP_H(a, b, c, d, x[1], 0xA4BEEA44, 4);
        MD5_STEP_H(d, a, b, c, x[4], 0x4BDECFA9, 11);
        MD5_STEP_H(c, d, a, b, x[7], 0xF6BB4B60, 16);
        MD5_STEP_H(b, c, d, a, x[10], 0xBEBFBC70, 23);
        MD5_STEP_H(a, b, c, d, x[13], 0x289B7EC6, 4);
        MD5_STEP_H(d, a, b, c, x[0], 0xEAA127FA, 11);
        MD5_STEP_H(c, d, a, b, x[3], 0xD4EF3085, 16);
        MD5_STEP_H(b, c, d, a, x[6], 0x04881D05, 23);
        MD5_STEP_H(a, b, c, d, x[9], 0xD9D4D039, 4);
        MD5_STEP_H(d, a, b, c, x[12], 0xE6DB99E5, 11);
        MD5_STEP_H(c, d, a, b, x[15], 0x1FA27CF8, 16);
        MD5_STEP_H(b, c, d, a, x[2], 0xC4AC5665, 23);

        // Round 4
        MD5_STEP_I(a, b, c, d, x[0], 0xF4292244, 6);
        // Round 4 goes seven apart from 0, modulo 16: 0, 7, 14, then 21 wraps to 5.
        MD5_STEP_I(d, a, b, c, x[7], 0x432AFF97, 10);
        MD5_STEP_I(c, d, a, b, x[14], 0xAB9423A7, 15);
        MD5_STEP_I(b, c, d, a, x[5], 0xFC93A039, 21);
        MD5_STEP_I(a, b, c, d, x[12], 0x655B59C3, 6);
        MD5_STEP_I(d, a, b, c, x[3], 0x8F0CCC92, 10);
        MD5_STEP_I(c, d, a, b, x[10], 0xFFEFF47D, 15);
        MD5_STEP_I(b, c, d, a, x[1], 0x85845DD1, 21);
        MD5_STEP_I(a, b, c, d, x[8], 0x6FA87E4F, 6);
        MD5_STEP_I(d, a, b, c, x[15], 0xFE2CE6E0, 10);
        MD5_STEP_I(c, d, a, b, x[6], 0xA3014314, 15);
        MD5_STEP_I(b, c, d, a, x[13], 0x4E0811A1, 21);
        MD5_STEP_I(a, b, c, d, x[4], 0xF7537E82, 6);
        MD5_STEP_I(d, a, b, c, x[11], 0xBD3AF235, 10);
        MD5_STEP_I(c, d, a, b, x[2], 0x2AD7D2BB, 15);
        MD5_STEP_I(b, c, d, a, x[9], 0xEB86D391, 21);

        a += sa;
        b += sb;
        c += sc;
        d += sd;

        data += 64;
        size -= 64;
    } while (size >= 64);

    // The context gets the state only after the last block; until then it lives in locals.
    ctx->stateA = a;
    ctx->stateB = b;
    ctx->stateC = c;
    ctx->stateD = d;
    return data;
}

// Both cores share the contract on size and return value, so callers needn't know which one ran.
const BYTE* Md5Transform(Md5Context* ctx, const BYTE* data, DWORD size)
{
    if (Md5CurrentCore() == Md5Core::Avx512)
        return Md5TransformAvx512(ctx, data, size);
    return Md5TransformScalar(ctx, data, size);
}

void Md5Update(Md5Context* ctx, const void* data, DWORD size)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD n = size;

    // Must be read before bytesLow moves on, as it locates the free space in tail.
    const DWORD used = ctx->bytesLow & 0x3F;
    const DWORD saved = ctx->bytesLow;
    ctx->bytesLow = (saved + n) & 0x1FFFFFFF;
    // A masked sum below the old value means it passed 2^29: 0x1FFFFFF0 plus 0x20 gives 0x10, so
    // one unit carries. Whole multiples of 2^29 within n are added separately below.
    if (ctx->bytesLow < saved)
        ctx->bytesHigh++;
    ctx->bytesHigh += n >> 29;

    if (used != 0) {
        const DWORD room = 64 - used;
        // Too little to complete the block, so the bytes just wait in tail. With 60 pending, 3
        // more return here, while 10 fill the block with 4 and leave 6.
        if (n < room) {
            std::memcpy(ctx->tail + used, p, n);
            return;
        }
        std::memcpy(ctx->tail + used, p, room);
        Md5Transform(ctx, ctx->tail, 64);
        p += room;
        n -= room;
    }
    if (n >= 64) {
        // Only whole blocks are passed on: of 150 bytes, 128 are compressed in place and p then
        // points at the remaining 22.
        p = Md5Transform(ctx, p, n & ~static_cast<DWORD>(0x3F));
        n &= 0x3F;
    }
    if (n != 0)
        std::memcpy(ctx->tail, p, n);
}

void Md5Final(Md5Context* ctx, BYTE out[MD5_DIGEST_SIZE])
{
    DWORD used = ctx->bytesLow & 0x3F;
    // There is always space for this marker, because Md5Update never leaves a full block pending.
    ctx->tail[used++] = 0x80;

    DWORD room = 64 - used;
    // The length needs the last 8 bytes. With 55 pending bytes the marker leaves exactly 8 and one
    // block suffices; with 56 it leaves 7, so this block is zero-filled and compressed, and the
    // length goes into another.
    if (room < 8) {
        std::memset(ctx->tail + used, 0, room);
        Md5Transform(ctx, ctx->tail, 64);
        used = 0;
        room = 64;
    }
    std::memset(ctx->tail + used, 0, room - 8);

    // Turns bytes into bits without loss, as bytesLow stays below 2^29. bytesHigh needs no shift:
    // 2^29 bytes are 2^32 bits, so it already is the upper half of the 64-bit length.
    ctx->bytesLow <<= 3;
    Md5Store32(ctx->tail + 56, ctx->bytesLow);
    Md5Store32(ctx->tail + 60, ctx->bytesHigh);
    Md5Transform(ctx, ctx->tail, 64);

    Md5Store32(out, ctx->stateA);
    Md5Store32(out + 4, ctx->stateB);
    Md5Store32(out + 8, ctx->stateC);
    Md5Store32(out + 12, ctx->stateD);

    // Through a volatile pointer, so the wipe is not dropped as a dead store and the
    // message's last block does not stay behind on the caller's stack.
    volatile BYTE* wipe = reinterpret_cast<volatile BYTE*>(ctx);
    // Covers the whole context, including the decoded words, so out must not overlap it.
    for (size_t i = 0; i < sizeof(*ctx); ++i)
        wipe[i] = 0;
}

void Md5ToText(const BYTE data[MD5_DIGEST_SIZE], WCHAR out[MD5_TEXT_CHARS])
{
    static const char digits[] = "0123456789ABCDEF";
    // Also supplies the terminator, since the loop fills only the first 32 characters.
    std::memset(out, 0, MD5_TEXT_CHARS * sizeof(WCHAR));
    for (int i = 0; i < MD5_DIGEST_SIZE; ++i) {
        // The high half comes first: 0xA7 becomes "A7".
        out[2 * i] = static_cast<WCHAR>(digits[data[i] >> 4]);
        out[2 * i + 1] = static_cast<WCHAR>(digits[data[i] & 0x0F]);
    }
}
