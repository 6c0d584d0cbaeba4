// COM streams: the one kind the program uses, a stream over a global memory block, as
// the source an image is decoded from.
#pragma once

#include "platform/base/com.h"
#include "platform/base/types.h"

struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// A reference-counted byte stream. The last Release frees the stream object (and the
// block under it when the stream was made to own it).
struct IStream {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Reads up to cb bytes at the current position; S_FALSE when fewer were there.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;

protected:
    virtual ~IStream() = default;
};
using LPSTREAM = IStream*;

// A stream over the whole of hGlobal (its GlobalSize bytes). With fDeleteOnRelease
// FALSE the block stays the caller's; with TRUE the stream frees it on its last
// release. A null hGlobal is refused (E_INVALIDARG): nothing here writes to streams.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
