// Private: the objects behind GDI handles. A handle is the address of one of these
// objects; every entry point looks it up in the live-object table first, so a deleted
// or foreign handle is refused instead of dereferenced.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <optional>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"

namespace quillet::gdi {

enum class Kind { Bitmap, Brush, Font, Pen, Dc, Icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object();
    Kind kind;
    bool stock = false;
    // Selected into this many device contexts. An object deleted while selected is
    // freed when the last context lets go of it, so no context ever draws with freed
    // memory.
    int selections = 0;
    bool deletePending = false;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    QImage image;  // kSurfaceFormat, device pixels carrying their ratio
    QSize logical;  // the size the program sees
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    LOGBRUSH lb{};
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTW lf{};
    std::optional<QFont> qfont;  // built on first use (needs the font database)
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    bool null = false;
    QColor color;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    QIcon icon;
    QList<QImage> pictures;  // every size the icon comes in, 1x
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    QImage* surface = nullptr;  // a window's surface (not owned); null for a memory context
    QSize surfaceLogical;
    QRect surfaceClip;  // logical
    // The scale a context or bitmap made compatible with this one takes: the
    // surface's, or that of the context a memory context was made from. What is drawn
    // takes the scale of the image drawn into.
    qreal scale = 1.0;
    Bitmap* bitmap = nullptr;  // the bitmap selected into a memory context
    Font* font = nullptr;
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    QPoint windowOrg;
    QPoint viewportOrg;

    QImage* Target() const { return surface ? surface : (bitmap ? &bitmap->image : nullptr); }
    QPoint Offset() const { return viewportOrg - windowOrg; }
    qreal Scale() const
    {
        const QImage* t = Target();
        return t ? t->devicePixelRatio() : scale;
    }
    // The scale of a context or bitmap made compatible with this one: that of the
    // bitmap the program selected, else the context's own.
    qreal CompatibleScale() const
    {
        if (surface)
            return surface->devicePixelRatio();
        return bitmap && !bitmap->stock ? bitmap->image.devicePixelRatio() : scale;
    }
    // The area output may reach, in logical units of the target (before the origins).
    QRect LogicalClip() const;
    // The same in device pixels of the target.
    QRect ClipPixels() const { return DeviceRect(LogicalClip(), Scale()); }
    // Logical (x, y, cx, cy) of this context in device pixels of the target.
    QRect ToPixels(int x, int y, int cx, int cy) const
    {
        return DeviceRect(QRect(QPoint(x, y) + Offset(), QSize(cx, cy)), Scale());
    }
};

// Registers a new object and returns it as a handle.
void* Register(Object* object);
// The live object behind a handle, or nullptr (also when it is of another kind).
Object* Lookup(const void* handle);
template <class T>
T* LookupAs(const void* handle, Kind kind)
{
    Object* o = Lookup(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* LookupDc(HDC hdc) { return LookupAs<Dc>(hdc, Kind::Dc); }
// Unregisters and frees an object (or defers the free while it is selected).
void Destroy(Object* object);
// Selection bookkeeping: `next` becomes selected, `prev` is let go of.
void Reselect(Object* prev, Object* next);

// Stock objects, made once and never deleted.
Object* Stock(int index);
Bitmap* StockBitmap();  // the 1x1 bitmap a new memory context starts with

const QFont& FontOf(Font* font);  // Qt font of a font object (null: default dialog font)

}  // namespace quillet::gdi
