// GDI objects: the live-object table, stock objects, creation, deletion and GetObject.
#include <QtCore/QMutex>
#include <QtGui/QFontMetricsF>

#include <cstring>
#include <unordered_set>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdi/gdi_object_p.h"

namespace quillet::gdi {

namespace {

// This mutex guards Table(). Register, Unregister and Lookup each take it for one table access,
// and it is not recursive, so code already holding it must not call them.
QMutex& TableMutex()
{
    static QMutex m;
    return m;
}

std::unordered_set<const void*>& Table()
{
    static auto* t = new std::unordered_set<const void*>;  // outlives static destructors
    return *t;
}

// Removes only the table entry and leaves the memory alone, so Destroy can retire a handle at once
// while a context still draws with the object.
void Unregister(Object* o)
{
    QMutexLocker lock(&TableMutex());
    Table().erase(o);
}

LOGFONTW DialogLogFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -12;  // 9 points at 96 pixels per inch
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"MS Shell Dlg";
    // The size is in bytes and includes the terminator: 13 characters, 26 bytes. FontOf stops
    // reading the name at that zero.
    std::memcpy(lf.lfFaceName, face, sizeof(face));
    return lf;
}

// Only builds the object; Stock marks it as stock, registers it and caches it. An index without a
// case here gives nullptr.
Object* MakeStock(int index)
{
    switch (index) {
    case WHITE_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: {
        auto* b = new Brush;
        b->lb.lbStyle = index == NULL_BRUSH ? BS_NULL : BS_SOLID;
        // NULL_BRUSH gets black as well, but BrushColor rejects its BS_NULL style before reading
        // the colour.
        b->lb.lbColor = index == WHITE_BRUSH ? RGB(255, 255, 255) : RGB(0, 0, 0);
        return b;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: {
        auto* p = new Pen;
        p->null = index == NULL_PEN;
        p->color = index == WHITE_PEN ? Qt::white : Qt::black;
        return p;
    }
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        auto* f = new Font;
        f->lf = DialogLogFont();
        return f;
    }
    default:
        return nullptr;
    }
}

}  // namespace

Object::~Object() = default;

// A window's clip is cut to its surface, a memory context may draw on its whole bitmap, and a
// context with neither gets an empty rectangle.
QRect Dc::LogicalClip() const
{
    if (surface)
        return surfaceClip.intersected(QRect(QPoint(0, 0), surfaceLogical));
    return bitmap ? QRect(QPoint(0, 0), bitmap->logical) : QRect();
}

void* Register(Object* object)
{
    QMutexLocker lock(&TableMutex());
    Table().insert(object);
    return object;
}

// Compares the address with the table and never reads through it before a match. The cast back is
// exact because Register stores the Object pointer itself.
Object* Lookup(const void* handle)
{
    if (!handle)
        return nullptr;
    QMutexLocker lock(&TableMutex());
    return Table().count(handle) ? static_cast<Object*>(const_cast<void*>(handle)) : nullptr;
}

void Destroy(Object* object)
{
    if (!object || object->stock)
        return;
    // Unregistering comes first in both cases: even when the free is deferred, later lookups
    // already refuse the handle.
    Unregister(object);
    if (object->selections > 0) {
        object->deletePending = true;
        return;
    }
    delete object;
}

void Reselect(Object* prev, Object* next)
{
    // Counting next before releasing prev matters when both are the same object awaiting deletion:
    // its count goes 1, 2, 1. The other order would reach 0 and free the object being selected.
    if (next)
        ++next->selections;
    if (prev && --prev->selections == 0 && prev->deletePending)
        delete prev;
}

Object* Stock(int index)
{
    static Object* table[DEFAULT_GUI_FONT + 1] = {};
    static QMutex mutex;
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    // Held across creation so that two threads cannot build the same stock object twice. Register
    // takes the table mutex inside this one, so nothing holding the table mutex may call Stock.
    QMutexLocker lock(&mutex);
    if (!table[index]) {
        Object* o = MakeStock(index);
        if (!o)
            return nullptr;
        // Set before the handle is registered, so Destroy ignores the object from the moment it
        // can be looked up.
        o->stock = true;
        Register(o);
        table[index] = o;
    }
    return table[index];
}

// Built once, on the first call. Its stock flag also makes Dc::CompatibleScale pass over it and
// use the context's own scale.
Bitmap* StockBitmap()
{
    static Bitmap* bitmap = [] {
        auto* b = new Bitmap;
        b->stock = true;
        b->image = QImage(1, 1, kSurfaceFormat);
        b->image.fill(Qt::black);
        b->logical = QSize(1, 1);
        Register(b);
        return b;
    }();
    return bitmap;
}

// Converts the LOGFONTW on first use and caches the result in the font object, so later changes to
// lf would have no effect. The returned reference lives only as long as that object.
const QFont& FontOf(Font* font)
{
    static Font* fallback = static_cast<Font*>(Stock(SYSTEM_FONT));
    Font* f = font ? font : fallback;
    if (f->qfont)
        return *f->qfont;
    const LOGFONTW& lf = f->lf;
    QFont q;
    int len = 0;
    // The length bound covers a name that fills the whole array and has no terminator.
    while (len < LF_FACESIZE && lf.lfFaceName[len])
        ++len;
    if (len > 0)
        q.setFamilies({QString::fromUtf16(lf.lfFaceName, len)});
    // Zero or negative weight means normal; other values are clamped to 1..1000, the range QFont
    // accepts.
    q.setWeight(static_cast<QFont::Weight>(lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000)));
    q.setItalic(lf.lfItalic != 0);
    q.setUnderline(lf.lfUnderline != 0);
    q.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfHeight < 0) {
        q.setPixelSize(-lf.lfHeight);  // the character height (em), as asked
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent): scale the em so
        // that the font's line height comes out at that size.
        q.setPixelSize(lf.lfHeight);
        qreal cell = QFontMetricsF(q).height();
        // For example, a requested height of 16 whose trial font measures 20 gives 16 * 16 / 20 =
        // 12.8, so the em becomes 13 pixels. The lower bound of 1 keeps the size valid for Qt.
        if (cell > 0)
            q.setPixelSize(std::max(1, qRound(lf.lfHeight * lf.lfHeight / cell)));
    } else {
        q.setPixelSize(12);  // the font mapper's default size
    }
    f->qfont = q;
    return *f->qfont;
}

HBITMAP CreateBitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto* b = new Bitmap;
    b->image = image.convertToFormat(kSurfaceFormat);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->logical = LogicalSize(b->image);
    return static_cast<HBITMAP>(Register(b));
}

// The pointer leads into the bitmap object itself, so it must not be used after the bitmap is
// freed.
QImage* BitmapImage(HBITMAP hbm)
{
    Bitmap* b = LookupAs<Bitmap>(hbm, Kind::Bitmap);
    return b ? &b->image : nullptr;
}

QFont ToQFont(HFONT hfont) { return FontOf(LookupAs<Font>(hfont, Kind::Font)); }

// False means there is nothing to fill with: a dead handle, another kind of object, or a brush
// that is not solid. The colour pointer may be null when only that answer is wanted.
bool BrushColor(HBRUSH hbr, QColor* color)
{
    Brush* b = LookupAs<Brush>(hbr, Kind::Brush);
    if (!b || b->lb.lbStyle != BS_SOLID)
        return false;
    if (color)
        *color = ToQColor(b->lb.lbColor);
    return true;
}

}  // namespace quillet::gdi

using namespace quillet::gdi;

HGDIOBJ GetStockObject(int i) { return Stock(i); }

// Deleting a stock object reports success although Destroy leaves it in place. Contexts and icons
// are refused here.
BOOL DeleteObject(HGDIOBJ ho)
{
    Object* o = Lookup(ho);
    if (!o || o->kind == Kind::Dc || o->kind == Kind::Icon)
        return FALSE;
    Destroy(o);
    return TRUE;
}

int GetObjectW(HGDIOBJ h, int c, LPVOID pv)
{
    Object* o = Lookup(h);
    if (!o || c < 0)
        return 0;
    auto copy = [&](const void* data, int size) {
        // Without a buffer the answer is the size needed; with one, at most c bytes are written
        // and their number is returned.
        if (!pv)
            return size;
        int n = std::min(c, size);
        std::memcpy(pv, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->kind) {
    case Kind::Bitmap: {
        // The program sees the logical size, whatever the scale of the pixels.
        const QSize size = static_cast<Bitmap*>(o)->logical;
        // A 20x10 bitmap reports 80 bytes per row even when its image has more pixels for a higher
        // scale. The bits pointer is null, so the pixels cannot be reached this way.
        BITMAP bm{0, size.width(), size.height(), size.width() * 4, 1, 32, nullptr};
        return copy(&bm, sizeof(bm));
    }
    case Kind::Font:
        return copy(&static_cast<Font*>(o)->lf, sizeof(LOGFONTW));
    case Kind::Brush:
        return copy(&static_cast<Brush*>(o)->lb, sizeof(LOGBRUSH));
    default:
        return 0;
    }
}

// Content is what a fresh bitmap holds: opaque black, the same every time, so nothing
// drawn earlier in the process can show through an area nobody painted. The bitmap
// takes the scale of the context it is made compatible with.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || cx > 32767 || cy > 32767)
        return nullptr;
    const Dc* dc = LookupDc(hdc);
    const qreal scale = dc ? dc->CompatibleScale() : 1.0;
    auto* b = new Bitmap;
    b->image = QImage(DeviceSize(QSize(cx, cy), scale), kSurfaceFormat);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->image.setDevicePixelRatio(scale);
    b->image.fill(Qt::black);
    b->logical = QSize(cx, cy);
    return static_cast<HBITMAP>(Register(b));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new Brush;
    b->lb.lbStyle = BS_SOLID;
    // Keeps the three colour bytes and drops the top one: 0x01FF8040 is stored as 0x00FF8040.
    b->lb.lbColor = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf)
        return nullptr;
    auto* f = new Font;
    f->lf = *lplf;
    return static_cast<HFONT>(Register(f));
}

UINT GetObjectType(HGDIOBJ h)
{
    Object* o = Lookup(h);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Pen: return OBJ_PEN;
    // A context with a window surface is a display context; one without is a memory context.
    case Kind::Dc: return static_cast<Dc*>(o)->surface ? OBJ_DC : OBJ_MEMDC;
    default: return 0;
    }
}
