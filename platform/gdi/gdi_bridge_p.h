// Private: what the window layer (platform/user) and GDI+ (platform/gdiplus) need to
// know of GDI objects. Qt types may appear here; this header is never included above
// the layer.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtCore/QRect>

#include "platform/base/types.h"

namespace quillet::gdi {

// Pixel format of every surface and bitmap: 32-bit premultiplied ARGB.
constexpr QImage::Format kSurfaceFormat = QImage::Format_ARGB32_Premultiplied;

// A device context that draws into `surface`, an image owned elsewhere (a window's
// backing surface). `clip` is the clip box in pixels (the area being painted); output
// outside it is discarded. DeleteDC releases the context, never the surface.
HDC CreateSurfaceDC(QImage* surface, const QRect& clip);

// The image a context currently draws into (its surface, or the bitmap selected into
// a memory context), or nullptr.
QImage* TargetImage(HDC hdc);

// The pixel offset that logical point (0, 0) of the context maps to (viewport origin
// minus window origin).
QPoint LogicalToPixelOffset(HDC hdc);

// The pixels of a bitmap object, or nullptr when the handle is not a bitmap.
QImage* BitmapImage(HBITMAP hbm);

// Wraps an image as a new bitmap object (used for resource bitmaps and icons).
HBITMAP CreateBitmapFromImage(const QImage& image);

// The Qt font for a font handle; the default dialog font for null or a non-font.
QFont ToQFont(HFONT hfont);

// The colour of a solid brush; false for a null or non-brush handle or a null brush.
bool BrushColor(HBRUSH hbr, QColor* color);

// The area a context's output may reach, in pixels of its target image.
QRect ClipPixels(HDC hdc);

// The Qt icon for an icon handle (all its sizes); a null icon for a non-icon.
QIcon ToQIcon(HICON hicon);

// The framework's temporary wrapper object kept for a handle (CDC::FromHandle and
// kin). `deleter` runs when the handle is deleted; stock objects keep theirs for the
// whole run. Returns false when the handle is not a live object.
void* TemporaryWrapper(const void* handle);
bool SetTemporaryWrapper(const void* handle, void* wrapper, void (*deleter)(void*));

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace quillet::gdi
