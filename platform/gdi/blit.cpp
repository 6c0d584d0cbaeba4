// Block copies and fills. Pixels are moved by our own loops: a block copy is an exact
// copy (no blending, no smoothing), and it is the whole cost of an image button's paint.
#include <QtGui/QPainter>

#include <cstring>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdi/gdi_object_p.h"

using namespace quillet::gdi;

namespace {

void FillPixels(QImage& image, QRect area, QRgb pixel)
{
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left();
        std::fill(row, row + area.width(), pixel);
    }
}

// Copies `dst` (pixels of the destination) from the source image starting at `srcTopLeft`,
// leaving out what lies outside either image.
void CopyPixels(QImage& dstImage, QRect dst, const QImage& srcImage, QPoint srcTopLeft)
{
    QPoint delta = srcTopLeft - dst.topLeft();
    dst &= dstImage.rect();
    dst &= srcImage.rect().translated(-delta);
    if (dst.isEmpty())
        return;
    const size_t bytes = static_cast<size_t>(dst.width()) * 4;
    const bool same = &dstImage == &srcImage;
    // Within one image, rows are taken in the order that never reads a row already
    // overwritten; memmove handles the overlap within a row.
    const bool upward = same && delta.y() < 0;
    for (int i = 0; i < dst.height(); ++i) {
        int y = upward ? dst.bottom() - i : dst.top() + i;
        uchar* to = dstImage.scanLine(y) + dst.left() * 4;
        const uchar* from = srcImage.constScanLine(y + delta.y()) + (dst.left() + delta.x()) * 4;
        std::memmove(to, from, bytes);
    }
}

// Nearest pixel, each destination pixel taking the source pixel under its centre:
// the platform's default stretch mode, and what enlarges a picture of a lower scale
// onto a surface of a higher one without blending its colours. `area` and `from` are
// device rectangles of the two images; only `clip` of the destination is written.
void StretchPixels(QImage& dstImage, const QRect& area, const QRect& clip, const QImage& srcImage, const QRect& from)
{
    const QRect clipped = area & clip & dstImage.rect();
    if (clipped.isEmpty() || from.width() <= 0 || from.height() <= 0)
        return;
    const int wSrc = from.width(), hSrc = from.height(), wDest = area.width(), hDest = area.height();
    const QPoint s0 = from.topLeft();
    const QImage copy = &srcImage == &dstImage ? srcImage.copy() : QImage();
    const QImage& src = &srcImage == &dstImage ? copy : srcImage;
    std::vector<int> columns(static_cast<size_t>(clipped.width()));
    for (int i = 0; i < clipped.width(); ++i) {
        long long rx = clipped.left() + i - area.left();
        columns[static_cast<size_t>(i)] = s0.x() + static_cast<int>((2 * rx + 1) * wSrc / (2LL * wDest));
    }
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        long long ry = y - area.top();
        int sy = s0.y() + static_cast<int>((2 * ry + 1) * hSrc / (2LL * hDest));
        if (sy < 0 || sy >= src.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        auto* out = reinterpret_cast<QRgb*>(dstImage.scanLine(y));
        for (int i = 0; i < clipped.width(); ++i) {
            int sx = columns[static_cast<size_t>(i)];
            if (sx >= 0 && sx < src.width())
                out[clipped.left() + i] = in[sx];
        }
    }
}

}  // namespace

namespace quillet::gdi {

void FillDevicePixels(QImage& image, const QRect& device, QRgb pixel) { FillPixels(image, device, pixel); }

}  // namespace quillet::gdi

// Between images of one scale, an exact copy of device pixels. From an image of
// another scale (a picture made at 1x, drawn on a 2x surface), the source's logical
// area is stretched onto the destination's, nearest pixel.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    Dc* dst = LookupDc(hdc);
    Dc* src = LookupDc(hdcSrc);
    if (!dst || !src || rop != SRCCOPY)
        return FALSE;
    QImage* dstImage = dst->Target();
    QImage* srcImage = src->Target();
    if (!dstImage || !srcImage || cx <= 0 || cy <= 0)
        return dstImage && srcImage;
    if (dstImage->format() != kSurfaceFormat || srcImage->format() != kSurfaceFormat)
        return FALSE;
    const qreal scale = dst->Scale();
    QRect area = dst->ToPixels(x, y, cx, cy);
    if (src->Scale() != scale) {
        StretchPixels(*dstImage, area, dst->ClipPixels(), *srcImage, src->ToPixels(x1, y1, cx, cy));
        return TRUE;
    }
    const QPoint logicalSrc = QPoint(x1, y1) + src->Offset();
    QPoint srcTopLeft(ToDevice(logicalSrc.x(), scale), ToDevice(logicalSrc.y(), scale));
    QRect clipped = area & dst->ClipPixels();
    CopyPixels(*dstImage, clipped, *srcImage, srcTopLeft + (clipped.topLeft() - area.topLeft()));
    return TRUE;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    if (wDest == wSrc && hDest == hSrc)
        return BitBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, rop);
    Dc* dst = LookupDc(hdcDest);
    Dc* src = LookupDc(hdcSrc);
    if (!dst || !src || rop != SRCCOPY || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    QImage* dstImage = dst->Target();
    QImage* srcImage = src->Target();
    if (!dstImage || !srcImage || dstImage->format() != kSurfaceFormat || srcImage->format() != kSurfaceFormat)
        return FALSE;
    StretchPixels(*dstImage, dst->ToPixels(xDest, yDest, wDest, hDest), dst->ClipPixels(), *srcImage,
                  src->ToPixels(xSrc, ySrc, wSrc, hSrc));
    return TRUE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    Dc* dc = LookupDc(hDC);
    Brush* brush = LookupAs<Brush>(hbr, Kind::Brush);
    if (!dc || !lprc || !brush || !dc->Target())
        return 0;
    if (brush->lb.lbStyle == BS_SOLID) {
        QRect area = dc->ToPixels(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
        FillPixels(*dc->Target(), area & dc->ClipPixels(), ToQColor(brush->lb.lbColor).rgba());
    }
    return 1;
}

// The platform's rectangle: the pen draws the border on the outermost pixels and the
// brush fills the inside; without a pen the filled area ends one pixel short on the
// right and at the bottom (callers add one to cover an exact area).
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || !dc->Target())
        return FALSE;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    QImage& image = *dc->Target();
    const QRect clip = dc->ClipPixels();
    const bool pen = dc->pen && !dc->pen->null;
    // Worked out in logical units, each part then mapped to device pixels: the border
    // is one logical pixel wide at every scale.
    const int w = right - left, h = bottom - top;
    const QRect inner = pen ? QRect(left + 1, top + 1, w - 2, h - 2) : QRect(left, top, w - 1, h - 1);
    if (dc->brush && dc->brush->lb.lbStyle == BS_SOLID)
        FillPixels(image, dc->ToPixels(inner.x(), inner.y(), inner.width(), inner.height()) & clip,
                   ToQColor(dc->brush->lb.lbColor).rgba());
    if (pen && w > 0 && h > 0) {
        QRgb c = dc->pen->color.rgba();
        FillPixels(image, dc->ToPixels(left, top, w, 1) & clip, c);
        FillPixels(image, dc->ToPixels(left, bottom - 1, w, 1) & clip, c);
        FillPixels(image, dc->ToPixels(left, top, 1, h) & clip, c);
        FillPixels(image, dc->ToPixels(right - 1, top, 1, h) & clip, c);
    }
    return TRUE;
}
