// GDI+ bitmaps decoded from the program's "PNG" resources. The decoded bitmap may read
// from the copy of the resource bytes for as long as it lives, so the copy is kept.
#pragma once

#include "platform/gdiplus.h"

class CGdiPlusBitmap {
public:
    Gdiplus::Bitmap* m_pGdipBitmap;

    CGdiPlusBitmap() : m_pGdipBitmap(NULL) {}
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;
    virtual ~CGdiPlusBitmap() { Clear(); }

    void Clear();
    operator Gdiplus::Bitmap*() const { return m_pGdipBitmap; }
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    HGLOBAL m_hResourceCopy;

    CGdiPlusBitmapResource() : m_hResourceCopy(NULL) {}
    ~CGdiPlusBitmapResource() override { Clear(); }

    void Clear();
    // TRUE when a bitmap was decoded and is held; FALSE with the object empty.
    BOOL LoadFromResource(UINT id);
};
