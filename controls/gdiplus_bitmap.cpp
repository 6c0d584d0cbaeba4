/*
 * Decodes a PNG resource through a stream laid over a private global-memory copy of its bytes. On
 * success the object keeps bitmap and copy together until Clear; each failure path releases what
 * was made so far.
 */
#include "controls/gdiplus_bitmap.h"

#include <cstring>

#include "platform/win32.h"

void CGdiPlusBitmap::Clear()
{
    if (m_pGdipBitmap) {
        delete m_pGdipBitmap;
        m_pGdipBitmap = NULL;
    }
}

void CGdiPlusBitmapResource::Clear()
{
    // The bitmap goes first, as it may still read from the block freed below.
    CGdiPlusBitmap::Clear();
    if (m_hResourceCopy) {
        ::GlobalUnlock(m_hResourceCopy);
        ::GlobalFree(m_hResourceCopy);
        m_hResourceCopy = NULL;
    }
}

BOOL CGdiPlusBitmapResource::LoadFromResource(UINT id)
{
    Clear();

    HRSRC hResource = ::FindResourceW(NULL, MAKEINTRESOURCEW(id), _T("PNG"));
    if (!hResource)
        return FALSE;

    DWORD imageSize = ::SizeofResource(NULL, hResource);
    if (imageSize == 0)
        return FALSE;

    const void* pResourceData = ::LockResource(::LoadResource(NULL, hResource));
    if (!pResourceData)
        return FALSE;

    m_hResourceCopy = ::GlobalAlloc(GMEM_MOVEABLE, imageSize);
    if (!m_hResourceCopy)
        return FALSE;

    void* pBuffer = ::GlobalLock(m_hResourceCopy);
    if (!pBuffer) {
        ::GlobalFree(m_hResourceCopy);
        m_hResourceCopy = NULL;
        return FALSE;
    }

    std::memcpy(pBuffer, pResourceData, imageSize);

    IStream* pStream = NULL;
    // FALSE keeps the block ours: releasing the stream doesn't free it, so Clear and the failure
    // paths must.
    if (::CreateStreamOnHGlobal(m_hResourceCopy, FALSE, &pStream) != S_OK) {
        ::GlobalUnlock(m_hResourceCopy);
        ::GlobalFree(m_hResourceCopy);
        m_hResourceCopy = NULL;
        return FALSE;
    }

    m_pGdipBitmap = Gdiplus::Bitmap::FromStream(pStream, FALSE);
    pStream->Release();

    // FromStream can return an object whose decoding failed, so a non-null pointer alone proves
    // nothing.
    if (m_pGdipBitmap && m_pGdipBitmap->GetLastStatus() == Gdiplus::Ok)
        return TRUE;

    if (m_pGdipBitmap) {
        delete m_pGdipBitmap;
        m_pGdipBitmap = NULL;
    }
    ::GlobalUnlock(m_hResourceCopy);
    ::GlobalFree(m_hResourceCopy);
    m_hResourceCopy = NULL;
    return FALSE;
}
