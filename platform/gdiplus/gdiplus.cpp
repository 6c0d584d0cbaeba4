// GDI+ over Qt: Qt decodes; the colour matrix and the source-over blend are ours, so
// their results are exactly the formulas' (rounded once at the end).
#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdiplus/gdiplus.h"

namespace Gdiplus {

// The decoded side of an Image, which owns it through nativeImage and deletes it. The Bitmap
// constructor fills it, and PixelsFor later decodes the scaled entries in place.
struct ImagePixels {
    QImage image;  // Format_ARGB32: straight (not premultiplied) alpha; its size is the image's
    // The same picture drawn for other scales, decoded when first drawn at one.
    struct Scaled {
        qreal scale;
        // Emptied once decoding has been tried, so a picture that fails to decode is not tried
        // again at each draw.
        QByteArray encoded;
        QImage image;  // Format_ARGB32 once decoded
    };
    std::vector<Scaled> scaled;
};

namespace {

// Counts startups not yet shut down. Images and drawing work while it is above zero, so several
// users can start and stop independently.
std::atomic<int> g_startups{0};
std::atomic<ULONG_PTR> g_nextToken{1};

bool Started() { return g_startups.load() > 0; }

// Reads from the stream's current position to its end. A failed read discards everything gathered
// so far, and the empty result then fails to decode in the Bitmap constructor.
QByteArray ReadAll(IStream* stream)
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(chunk, sizeof(chunk), &got);
        if (FAILED(hr))
            return QByteArray();
        bytes.append(chunk, got);
        // A short read marks the end. A stream of exactly 65536 bytes needs a second read, which
        // returns 0 bytes.
        if (got < sizeof(chunk))
            return bytes;
    }
}

// v' = v * M per pixel on straight values, clamped to 0..1.
QImage ApplyMatrix(const QImage& source, const ColorMatrix& cm)
{
    QImage out(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // The fifth component is a constant 1, which makes the matrix's last row an offset
            // added to each channel.
            const float v[5] = {qRed(in[x]) / 255.0f, qGreen(in[x]) / 255.0f, qBlue(in[x]) / 255.0f,
                                qAlpha(in[x]) / 255.0f, 1.0f};
            int c[4];
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int i = 0; i < 5; ++i)
                    s += v[i] * cm.m[i][j];
                // With only m[3][3] = 0.5 feeding the alpha column, an opaque pixel gives 0.5 *
                // 255 = 127.5, stored as 128. Clamping first keeps the result within a byte.
                c[j] = static_cast<int>(std::lround(std::clamp(s, 0.0f, 1.0f) * 255.0f));
            }
            o[x] = qRgba(c[0], c[1], c[2], c[3]);
        }
    }
    return out;
}

// Gives a null image when the bytes cannot be decoded, since converting a null image stays null;
// PixelsFor tests for that.
QImage DecodeStraight(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// The pixels to draw at `scale` and the scale they were drawn for: the picture made
// for that scale when there is one, else the nearest larger (the largest when none
// is), else the image itself.
const QImage& PixelsFor(ImagePixels& px, qreal scale, qreal* drawnFor)
{
    *drawnFor = 1.0;
    if (scale <= 1.0 || px.scaled.empty())
        return px.image;
    // With pictures for 1.5, 2 and 3, a target scale of 1.75 picks 2, since shrinking loses less
    // than enlarging; a scale of 4 finds none large enough and falls to the second loop, which
    // picks 3.
    ImagePixels::Scaled* pick = nullptr;
    for (auto& s : px.scaled)
        if (s.scale >= scale && (!pick || s.scale < pick->scale))
            pick = &s;
    if (!pick)
        for (auto& s : px.scaled)
            if (s.scale > 1.0 && (!pick || s.scale > pick->scale))
                pick = &s;
    if (!pick)
        return px.image;
    if (pick->image.isNull() && !pick->encoded.isEmpty()) {
        pick->image = DecodeStraight(pick->encoded);
        pick->encoded.clear();
    }
    // A picture that could not be decoded falls back to the 1x image, with drawnFor still 1.0 so
    // that the caller's source rectangle matches it.
    if (pick->image.isNull())
        return px.image;
    *drawnFor = pick->scale;
    return pick->image;
}

// Here s is straight and d is already premultiplied, so only s is multiplied by a. Adding 127
// rounds to nearest: s = 200, a = 128, d = 100 gives (25600 + 12700 + 127) / 255 = 150.
inline int Blend(int s, int a, int d) { return (s * a + d * (255 - a) + 127) / 255; }

// Source-over of a straight-alpha image onto a premultiplied target at `at` (pixels),
// limited to `clip`.
void Composite(QImage& target, const QImage& source, QPoint at, const QRect& clip)
{
    // Cutting the area to the source, the clip and the target keeps all the row accesses below in
    // bounds; an empty intersection runs no loop.
    QRect area = QRect(at, source.size()) & clip & target.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Shifted by at.x() so that both rows are indexed by target x. With the source at (10, 5),
        // target pixel (12, 7) reads source pixel (2, 2).
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y())) - at.x();
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb s = in[x];
            const int a = qAlpha(s);
            // Skipping changes no result, as Blend with a = 0 returns d.
            if (a == 0)
                continue;
            const QRgb d = out[x];
            out[x] = qRgba(Blend(qRed(s), a, qRed(d)), Blend(qGreen(s), a, qGreen(d)), Blend(qBlue(s), a, qBlue(d)),
                           a + (qAlpha(d) * (255 - a) + 127) / 255);
        }
    }
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    ++g_startups;
    *token = g_nextToken++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    // A zero token is ignored, matching the counter that starts at 1, and the count is not taken
    // below zero.
    if (token != 0 && g_startups.load() > 0)
        --g_startups;
}

Image::~Image() { delete nativeImage; }

UINT Image::GetWidth() { return nativeImage ? static_cast<UINT>(nativeImage->image.width()) : 0; }
UINT Image::GetHeight() { return nativeImage ? static_cast<UINT>(nativeImage->image.height()) : 0; }

// Reading the status also resets it to Ok, so a caller that needs the value twice must keep it.
Status Image::GetLastStatus() const { return std::exchange(lastResult, Ok); }

// Each failure returns before nativeImage is assigned. Such an image reports size 0 and is refused
// by the drawing calls, while lastResult holds the reason.
Bitmap::Bitmap(IStream* stream, BOOL)
{
    if (!Started()) {
        lastResult = GdiplusNotInitialized;
        return;
    }
    if (!stream) {
        lastResult = InvalidParameter;
        return;
    }
    QByteArray bytes = ReadAll(stream);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        lastResult = reader.error() == QImageReader::UnsupportedFormatError ? UnknownImageFormat : InvalidParameter;
        return;
    }
    QImage straight = decoded.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull()) {
        lastResult = OutOfMemory;
        return;
    }
    nativeImage = new ImagePixels{std::move(straight), {}};
    // The undecoded bytes are the lookup key, so scaled pictures are found only if the stream held
    // exactly the bytes they were added under. They stay encoded until PixelsFor needs one.
    for (auto& [scale, encoded] : quillet::gdi::ScaledPictures(bytes))
        nativeImage->scaled.push_back({scale, encoded, QImage()});
}

// Returns an object even when loading failed, so callers must check GetLastStatus as well as the
// pointer, and they own the result.
Bitmap* Bitmap::FromStream(IStream* stream, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(stream, useEmbeddedColorManagement);
}

// Copies the matrix, so the caller's may go away afterwards. A refused call leaves an earlier
// matrix in force.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode, ColorAdjustType type)
{
    if (!colorMatrix || type != ColorAdjustTypeDefault)
        return lastResult = InvalidParameter;
    if (mode != ColorMatrixFlagsDefault)
        return lastResult = NotImplemented;
    matrix = *colorMatrix;
    hasMatrix = true;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type)
{
    if (type != ColorAdjustTypeDefault)
        return lastResult = InvalidParameter;
    hasMatrix = false;
    return Ok;
}

// Only records a problem; Draw looks up the target again and makes its own checks.
Graphics::Graphics(HDC hdc) : m_hdc(hdc)
{
    if (!Started())
        lastResult = GdiplusNotInitialized;
    else if (!quillet::gdi::TargetImage(hdc))
        lastResult = OutOfMemory;  // what the library answers for an unusable context
}

Status Graphics::GetLastStatus() const { return std::exchange(lastResult, Ok); }

Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    if (!image || !image->nativeImage)
        return SetStatus(InvalidParameter);
    const QImage& img = image->nativeImage->image;
    // The size comes from the 1x image and is taken as logical units, so the picture covers the
    // same logical area at any target scale.
    return Draw(image, Rect(x, y, img.width(), img.height()), Rect(0, 0, img.width(), img.height()), nullptr);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect)
{
    if (!image || !image->nativeImage)
        return SetStatus(InvalidParameter);
    const QImage& img = image->nativeImage->image;
    return Draw(image, destRect, Rect(0, 0, img.width(), img.height()), nullptr);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height)
{
    return DrawImage(image, Rect(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes, DrawImageAbort, void*)
{
    if (srcUnit != UnitPixel)
        return SetStatus(NotImplemented);
    return Draw(image, destRect, Rect(srcx, srcy, srcwidth, srcheight), imageAttributes);
}

Status Graphics::Draw(Image* image, const Rect& dest, const Rect& src, const ImageAttributes* attributes)
{
    if (!Started())
        return SetStatus(GdiplusNotInitialized);
    if (!image || !image->nativeImage || dest.Width <= 0 || dest.Height <= 0 || src.Width <= 0 || src.Height <= 0)
        return SetStatus(InvalidParameter);
    QImage* target = quillet::gdi::TargetImage(m_hdc);
    // Composite writes raw 32-bit premultiplied pixels, so a target in another format must be
    // refused.
    if (!target || target->format() != quillet::gdi::kSurfaceFormat)
        return SetStatus(InvalidParameter);
    // Sizes and places are logical; the pixels are those of the target's scale, from
    // the picture drawn for that scale where there is one.
    const qreal scale = target->devicePixelRatio();
    qreal drawnFor = 1.0;
    const QImage& whole = PixelsFor(*image->nativeImage, scale, &drawnFor);
    // The source rectangle is given in 1x pixels and must follow the chosen picture: 16x16 becomes
    // 32x32 in one drawn for scale 2.
    const QRect srcRect = quillet::gdi::DeviceRect(QRect(src.X, src.Y, src.Width, src.Height), drawnFor);
    QImage pixels = srcRect == whole.rect() ? whole : whole.copy(srcRect);  // outside the image: transparent
    // Recolouring comes before resizing, so the matrix sees the picture's own pixels, including
    // the transparent ones added outside its edges.
    if (attributes && attributes->hasMatrix)
        pixels = ApplyMatrix(pixels, attributes->matrix);
    const QPoint offset = quillet::gdi::LogicalToPixelOffset(m_hdc);
    // The origin offset is logical and is added before scaling: x = 10 with offset 3 at scale 2
    // lands on pixel 26.
    const QRect destRect =
        quillet::gdi::DeviceRect(QRect(dest.X + offset.x(), dest.Y + offset.y(), dest.Width, dest.Height), scale);
    // Smooth scaling can return a premultiplied image, so it is converted back to the straight
    // alpha that Composite expects.
    if (pixels.size() != destRect.size())
        pixels = pixels.scaled(destRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    Composite(*target, pixels, destRect.topLeft(), quillet::gdi::ClipPixels(m_hdc));
    return Ok;
}

}  // namespace Gdiplus
