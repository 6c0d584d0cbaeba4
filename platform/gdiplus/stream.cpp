// A COM stream over a global memory block: reads from the block, never copies it.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/gdiplus/objidl.h"
#include "platform/kernel/global_memory.h"

namespace {

// Serves reads from a global memory block through a position that Read and Seek share.
// CreateStreamOnHGlobal checks its arguments and hands out a stream already holding one reference.
// AddRef and Release then govern its lifetime, and the last Release runs the destructor, which
// frees the block only if the stream owns it.
class HGlobalStream final : public IStream {
public:
    HGlobalStream(HGLOBAL block, bool ownsBlock) : m_block(block), m_ownsBlock(ownsBlock) {}

    ULONG AddRef() override { return ++m_refs; }

    ULONG Release() override
    {
        // Kept in a local because m_refs no longer exists once the object is deleted.
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv)
            return E_POINTER;
        const ULONGLONG size = GlobalSize(m_block);
        // Testing the position first keeps the unsigned subtraction from wrapping. With size 10,
        // position 8 and cb 4, n is 2 and the result is S_FALSE.
        const ULONGLONG n = m_pos >= size ? 0 : std::min<ULONGLONG>(cb, size - m_pos);
        if (n > 0) {
            auto* data = static_cast<const unsigned char*>(GlobalLock(m_block));
            if (!data)
                return E_OUTOFMEMORY;
            std::memcpy(pv, data + m_pos, static_cast<size_t>(n));
            GlobalUnlock(m_block);
            m_pos += n;
        }
        if (pcbRead)
            *pcbRead = static_cast<ULONG>(n);
        return n == cb ? S_OK : S_FALSE;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override
    {
        long long base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<long long>(m_pos); break;
        case STREAM_SEEK_END: base = static_cast<long long>(GlobalSize(m_block)); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        long long target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        // A target beyond the end is accepted; the next Read there copies nothing.
        m_pos = static_cast<ULONGLONG>(target);
        if (newPos)
            newPos->QuadPart = m_pos;
        return S_OK;
    }

private:
    // Private, so the stream can only be destroyed through Release.
    ~HGlobalStream() override
    {
        if (m_ownsBlock)
            GlobalFree(m_block);
    }

    HGLOBAL m_block;
    bool m_ownsBlock;
    std::atomic<ULONG> m_refs{1};
    ULONGLONG m_pos = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    // From here on, a failure leaves the caller's pointer null.
    if (!hGlobal)
        return E_INVALIDARG;
    auto* stream = new (std::nothrow) HGlobalStream(hGlobal, fDeleteOnRelease != FALSE);
    if (!stream)
        return E_OUTOFMEMORY;
    *ppstm = stream;
    return S_OK;
}
