// Device contexts: creation and deletion, selection, attributes, origins and clipping.
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdi/gdi_object_p.h"

using namespace quillet::gdi;

namespace {

// Begins with the stock font, brush and pen, each passed to Reselect as a new selection. The
// caller still has to supply a surface or a bitmap and the scale, then call Register to get a
// handle.
Dc* NewDc()
{
    auto* dc = new Dc;
    dc->font = static_cast<Font*>(Stock(SYSTEM_FONT));
    dc->brush = static_cast<Brush*>(Stock(WHITE_BRUSH));
    dc->pen = static_cast<Pen*>(Stock(BLACK_PEN));
    Reselect(nullptr, dc->font);
    Reselect(nullptr, dc->brush);
    Reselect(nullptr, dc->pen);
    return dc;
}

// Puts next in the slot, or empties it when next is null, and returns what was there. The cast is
// unchecked, so the caller must already know that next is of the slot's kind.
template <class T>
T* Swap(T*& slot, Object* next)
{
    T* prev = slot;
    slot = static_cast<T*>(next);
    Reselect(prev, next);
    return prev;
}

// Screens exist only under a QGuiApplication; with another kind of application, none, or no
// screen, the scale is 1.
qreal ScreenScale()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

int ScreenDpi(bool vertical)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 96;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return qRound(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX());
}

}  // namespace

namespace quillet::gdi {

// The context keeps only the pointer, so the surface must outlive it. The scale is read from the
// image here, once; a ratio set on the image later does not reach this field.
HDC CreateSurfaceDC(QImage* surface, const QRect& clip)
{
    if (!surface)
        return nullptr;
    Dc* dc = NewDc();
    dc->surface = surface;
    dc->surfaceLogical = LogicalSize(*surface);
    dc->surfaceClip = clip;
    dc->scale = surface->devicePixelRatio();
    return static_cast<HDC>(Register(dc));
}

QImage* TargetImage(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    return dc ? dc->Target() : nullptr;
}

QPoint LogicalToPixelOffset(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    return dc ? dc->Offset() : QPoint();
}

qreal DeviceScale(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    return dc ? dc->Scale() : 1.0;
}

// A dead handle gives an empty rectangle, so a caller that clips to it draws nothing.
QRect ClipPixels(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    return dc ? dc->ClipPixels() : QRect();
}

}  // namespace quillet::gdi

// The new context takes the scale of the one it is made from; with none, the screen's.
HDC CreateCompatibleDC(HDC hdc)
{
    const Dc* from = LookupDc(hdc);
    const qreal scale = from ? from->CompatibleScale() : ScreenScale();
    Dc* dc = NewDc();
    dc->scale = scale;
    // With the stock bitmap in place, the first bitmap selected gets a non-null previous handle
    // back, which the caller can later select again.
    dc->bitmap = StockBitmap();
    Reselect(nullptr, dc->bitmap);
    return static_cast<HDC>(Register(dc));
}

// What is selected is let go of, never deleted: its owner deletes it.
BOOL DeleteDC(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    if (!dc)
        return FALSE;
    // The slots are emptied through Reselect before the context goes: SelectObject refuses a
    // bitmap that still counts as selected elsewhere.
    Swap(dc->bitmap, nullptr);
    Swap(dc->font, nullptr);
    Swap(dc->brush, nullptr);
    Swap(dc->pen, nullptr);
    Destroy(dc);
    return TRUE;
}

// Returns the object replaced. Null means a dead handle, a refused bitmap or a kind that cannot be
// selected, and the context is then unchanged.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    Dc* dc = LookupDc(hdc);
    Object* o = Lookup(h);
    if (!dc || !o)
        return nullptr;
    // The kind decides the slot, which is what makes the unchecked cast in Swap valid.
    switch (o->kind) {
    case Kind::Bitmap:
        // Only a memory context holds a bitmap; a bitmap is in one context at a time
        // (the stock one excepted), as on the platform.
        if (dc->surface || (o->selections > 0 && !o->stock && dc->bitmap != o))
            return nullptr;
        return Swap(dc->bitmap, o);
    case Kind::Font:
        return Swap(dc->font, o);
    case Kind::Brush:
        return Swap(dc->brush, o);
    case Kind::Pen:
        return Swap(dc->pen, o);
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    Dc* dc = LookupDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_FONT: return dc->font;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_PEN: return dc->pen;
    default: return nullptr;
    }
}

// Resolution and colour depth do not depend on hdc, so they are answered even for a null handle.
int GetDeviceCaps(HDC hdc, int index)
{
    switch (index) {
    case LOGPIXELSX: return ScreenDpi(false);
    case LOGPIXELSY: return ScreenDpi(true);
    case BITSPIXEL: return 32;
    case HORZRES:
    case VERTRES: {
        // The size is in logical units: a surface 800 pixels wide at scale 2 gives 400. Without a
        // context that has a target, the primary screen's size is used.
        if (Dc* dc = LookupDc(hdc); dc && dc->Target()) {
            QSize s = dc->surface ? dc->surfaceLogical : dc->bitmap->logical;
            return index == HORZRES ? s.width() : s.height();
        }
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen())
            return 0;
        QSize s = QGuiApplication::primaryScreen()->size();
        return index == HORZRES ? s.width() : s.height();
    }
    default: return 0;
    }
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || !lprect)
        return 0;
    // Taking the offset away turns the clip into the caller's coordinates. With the window origin
    // at x = 10 the offset is -10, so a clip starting at 0 is reported from 10. The right and
    // bottom edges are computed from the width and height because QRect::right() is the last
    // column inside, while a RECT ends one past it.
    QRect clip = dc->LogicalClip().translated(-dc->Offset());
    if (clip.isEmpty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *lprect = RECT{clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()};
    return SIMPLEREGION;
}

namespace {

// Serves both origins; member selects which field of the context is changed. prev may be null, and
// is filled before the new value is stored.
BOOL SetOrigin(HDC hdc, QPoint Dc::*member, int x, int y, LPPOINT prev)
{
    Dc* dc = LookupDc(hdc);
    if (!dc)
        return FALSE;
    if (prev)
        *prev = POINT{(dc->*member).x(), (dc->*member).y()};
    dc->*member = QPoint(x, y);
    return TRUE;
}

// Unlike prev in SetOrigin, pt is required: null makes the call fail.
BOOL GetOrigin(HDC hdc, QPoint Dc::*member, LPPOINT pt)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || !pt)
        return FALSE;
    *pt = POINT{(dc->*member).x(), (dc->*member).y()};
    return TRUE;
}

}  // namespace

// The two origins act in opposite directions, since the offset is viewport minus window: raising
// the window origin by 10 moves output 10 units left, raising the viewport origin by 10 moves it
// right.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &Dc::windowOrg, x, y, lppt); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) { return GetOrigin(hdc, &Dc::windowOrg, lppt); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &Dc::viewportOrg, x, y, lppt); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) { return GetOrigin(hdc, &Dc::viewportOrg, lppt); }

namespace {
// Cannot be mistaken for a colour set here, since the setters clear the top byte.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    Dc* dc = LookupDc(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    Dc* dc = LookupDc(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC hdc)
{
    Dc* dc = LookupDc(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

// 0 can signal failure because the accepted modes are 1 and 2; an unknown mode leaves the current
// one in place.
int SetBkMode(HDC hdc, int mode)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bkMode, mode);
}

// The flags are stored unchecked. 0 is a valid earlier value (TA_LEFT with TA_TOP), so failure
// needs a value of its own.
UINT SetTextAlign(HDC hdc, UINT align)
{
    Dc* dc = LookupDc(hdc);
    if (!dc)
        return 0xFFFFFFFF;  // GDI_ERROR
    return std::exchange(dc->textAlign, align);
}
