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

QRect PixelRect(const Dc* dc, int x, int y, int cx, int cy) { return QRect(QPoint(x, y) + dc->Offset(), QSize(cx, cy)); }

}  // namespace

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
    QRect area = PixelRect(dst, x, y, cx, cy);
    QPoint srcTopLeft = QPoint(x1, y1) + src->Offset();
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
    const QRect area = PixelRect(dst, xDest, yDest, wDest, hDest);
    const QRect clipped = area & dst->ClipPixels() & dstImage->rect();
    const QPoint s0 = QPoint(xSrc, ySrc) + src->Offset();
    if (clipped.isEmpty())
        return TRUE;

    // The platform's default stretch mode, the only one the program uses: nearest
    // pixel, each destination pixel takes the source pixel under its centre.
    const QImage copy = srcImage == dstImage ? srcImage->copy() : QImage();
    const QImage& from = srcImage == dstImage ? copy : *srcImage;
    std::vector<int> columns(static_cast<size_t>(clipped.width()));
    for (int i = 0; i < clipped.width(); ++i) {
        long long rx = clipped.left() + i - area.left();
        columns[static_cast<size_t>(i)] = s0.x() + static_cast<int>((2 * rx + 1) * wSrc / (2LL * wDest));
    }
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        long long ry = y - area.top();
        int sy = s0.y() + static_cast<int>((2 * ry + 1) * hSrc / (2LL * hDest));
        if (sy < 0 || sy >= from.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(sy));
        auto* out = reinterpret_cast<QRgb*>(dstImage->scanLine(y));
        for (int i = 0; i < clipped.width(); ++i) {
            int sx = columns[static_cast<size_t>(i)];
            if (sx >= 0 && sx < from.width())
                out[clipped.left() + i] = in[sx];
        }
    }
    return TRUE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    Dc* dc = LookupDc(hDC);
    Brush* brush = LookupAs<Brush>(hbr, Kind::Brush);
    if (!dc || !lprc || !brush || !dc->Target())
        return 0;
    if (brush->lb.lbStyle == BS_SOLID) {
        QRect area = PixelRect(dc, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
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
    QRect outer = PixelRect(dc, left, top, right - left, bottom - top);
    QRect inner = pen ? outer.adjusted(1, 1, -1, -1) : outer.adjusted(0, 0, -1, -1);
    if (dc->brush && dc->brush->lb.lbStyle == BS_SOLID)
        FillPixels(image, inner & clip, ToQColor(dc->brush->lb.lbColor).rgba());
    if (pen && !outer.isEmpty()) {
        QRgb c = dc->pen->color.rgba();
        FillPixels(image, QRect(outer.left(), outer.top(), outer.width(), 1) & clip, c);
        FillPixels(image, QRect(outer.left(), outer.bottom(), outer.width(), 1) & clip, c);
        FillPixels(image, QRect(outer.left(), outer.top(), 1, outer.height()) & clip, c);
        FillPixels(image, QRect(outer.right(), outer.top(), 1, outer.height()) & clip, c);
    }
    return TRUE;
}
