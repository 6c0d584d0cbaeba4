// GDI+: start-up, bitmaps decoded from streams, and drawing them onto a device context
// with source-over alpha compositing, optionally through a 5x5 colour matrix.
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/gdiplus/objidl.h"

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
    ColorAdjustTypeCount = 5,
    ColorAdjustTypeAny = 6,
};

// Row vector (R, G, B, A, 1), components 0..1, times m: out[j] = sum over i of in[i] * m[i][j].
struct ColorMatrix {
    REAL m[5][5];
};

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Start-ups nest; decoding and drawing work between a start-up and its shut-down and
// answer GdiplusNotInitialized outside.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

class Rect {
public:
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};

class RectF {
public:
    RectF() = default;
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
};

struct ImagePixels;  // private: the decoded pixels

class Image {
public:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();
    UINT GetWidth();   // pixels; 0 for an image that did not decode
    UINT GetHeight();
    // The latest failure, reset to Ok by the call (as the library does).
    Status GetLastStatus() const;

protected:
    Image() = default;
    ImagePixels* nativeImage = nullptr;
    mutable Status lastResult = Ok;
    friend class Graphics;
};

class Bitmap : public Image {
public:
    // Reads the stream from its current position to its end and decodes it (PNG, BMP
    // and the other formats Qt reads), keeping per-pixel alpha and palette
    // transparency. Always returns an object; GetLastStatus tells whether it decoded.
    explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
};

class ImageAttributes {
public:
    ImageAttributes() = default;
    ImageAttributes(const ImageAttributes&) = delete;
    ImageAttributes& operator=(const ImageAttributes&) = delete;
    // Only the default adjust type and default flags are provided (all this program uses).
    Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    Status GetLastStatus() const { return lastResult; }

private:
    friend class Graphics;
    bool hasMatrix = false;
    ColorMatrix matrix{};
    mutable Status lastResult = Ok;
};

using DrawImageAbort = BOOL (*)(void*);

// Draws onto the image behind a device context, in its logical coordinates (window and
// viewport origins applied) and within its clip box.
class Graphics {
public:
    explicit Graphics(HDC hdc);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics() = default;
    Status GetLastStatus() const;

    // At (x, y) at the image's natural size.
    Status DrawImage(Image* image, INT x, INT y);
    // Scaled into a rectangle (smoothly when the size differs).
    Status DrawImage(Image* image, const Rect& destRect);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    // Part of the image (source rectangle in srcUnit, UnitPixel only) into destRect,
    // through the attributes' colour matrix when given.
    Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                     const ImageAttributes* imageAttributes = nullptr, DrawImageAbort callback = nullptr,
                     void* callbackData = nullptr);

private:
    Status Draw(Image* image, const Rect& dest, const Rect& src, const ImageAttributes* attributes);
    Status SetStatus(Status s) const { return s == Ok ? s : (lastResult = s); }
    HDC m_hdc;
    mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
