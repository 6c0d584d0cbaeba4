// Private: what the window layer (platform/user) and GDI+ (platform/gdiplus) need to
// know of GDI objects. Qt types may appear here; this header is never included above
// the layer.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtCore/QRect>

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cmath>
#include <utility>

#include "platform/base/types.h"

namespace quillet::gdi {

// Pixel format of every surface and bitmap: 32-bit premultiplied ARGB.
constexpr QImage::Format kSurfaceFormat = QImage::Format_ARGB32_Premultiplied;

// Scale. The program works in logical units; every image the layer draws into holds
// device pixels and carries their ratio (QImage::devicePixelRatio). A logical
// coordinate maps to the device pixel edge nearest to it, each edge on its own, so
// rectangles that meet in logical units meet in device pixels too, with no gap and no
// overlap, whatever the ratio.
inline int ToDevice(int v, qreal scale)
{
    return scale == 1.0 ? v : static_cast<int>(std::floor(v * scale + 0.5));
}
inline QRect DeviceRect(const QRect& logical, qreal scale)
{
    if (scale == 1.0)
        return logical;
    const int l = ToDevice(logical.x(), scale), t = ToDevice(logical.y(), scale);
    const int r = ToDevice(logical.x() + logical.width(), scale);
    const int b = ToDevice(logical.y() + logical.height(), scale);
    return QRect(l, t, r - l, b - t);
}
// The device pixels of a surface or bitmap of `logical` size: enough to hold it whole.
inline QSize DeviceSize(const QSize& logical, qreal scale)
{
    if (scale == 1.0)
        return logical;
    return QSize(static_cast<int>(std::ceil(logical.width() * scale - 1e-6)),
                 static_cast<int>(std::ceil(logical.height() * scale - 1e-6)));
}
// The logical size an image of device pixels stands for.
inline QSize LogicalSize(const QImage& image)
{
    const qreal r = image.devicePixelRatio();
    if (r == 1.0)
        return image.size();
    return QSize(static_cast<int>(std::floor(image.width() / r + 1e-6)),
                 static_cast<int>(std::floor(image.height() / r + 1e-6)));
}
// A device rectangle as logical coordinates, for a painter on an image of that scale.
inline QRectF LogicalRectF(const QRect& device, qreal scale)
{
    return QRectF(device.x() / scale, device.y() / scale, device.width() / scale, device.height() / scale);
}

// A device context that draws into `surface`, an image owned elsewhere (a window's
// backing surface), at the surface's scale. `clip` is the clip box in logical units
// (the area being painted); output outside it is discarded. DeleteDC releases the
// context, never the surface.
HDC CreateSurfaceDC(QImage* surface, const QRect& clip);

// The image a context currently draws into (its surface, or the bitmap selected into
// a memory context), or nullptr.
QImage* TargetImage(HDC hdc);

// The logical offset that logical point (0, 0) of the context maps to (viewport
// origin minus window origin).
QPoint LogicalToPixelOffset(HDC hdc);

// The device pixels per logical unit of what a context draws into.
qreal DeviceScale(HDC hdc);

// The pixels of a bitmap object, or nullptr when the handle is not a bitmap.
QImage* BitmapImage(HBITMAP hbm);

// Wraps an image as a new bitmap object; its logical size is the image's size over
// its device pixel ratio.
HBITMAP CreateBitmapFromImage(const QImage& image);

// A shared icon made of `pictures` (each size the icon comes in); it lives for the
// whole run. Null when there is no picture.
HICON CreateSharedIcon(const QList<QImage>& pictures);
// The pictures of an icon made above, 1x, in the order given; empty for a non-icon.
QList<QImage> IconPictures(HICON hicon);

// Draws `picture` (device pixels with their ratio) with its logical top-left corner at
// logical (x, y) of the context, blended over what is there, within the clip.
bool DrawPicture(HDC hdc, int x, int y, const QImage& picture);

// Fills device pixels of `image` with `pixel`, replacing what is there.
void FillDevicePixels(QImage& image, const QRect& device, QRgb pixel);

// Pictures drawn for other scales. Where the program's resources carry a picture for
// several scales, the other scales are kept with the encoded 1x picture, so that a
// decoder handed those exact bytes can draw at the device's own scale.
void AddScaledPicture(const QByteArray& base, qreal scale, const QByteArray& encoded);
QList<std::pair<qreal, QByteArray>> ScaledPictures(const QByteArray& base);

// The Qt font for a font handle; the default dialog font for null or a non-font.
QFont ToQFont(HFONT hfont);

// The colour of a solid brush; false for a null or non-brush handle or a null brush.
bool BrushColor(HBRUSH hbr, QColor* color);

// The area a context's output may reach, in device pixels of its target image.
QRect ClipPixels(HDC hdc);

// The Qt icon for an icon handle (all its sizes); a null icon for a non-icon.
QIcon ToQIcon(HICON hicon);

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace quillet::gdi
