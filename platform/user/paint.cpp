// Painting. Each window paints into its own surface (a premultiplied ARGB image of
// its client size). A Qt paint event runs one cycle into it: child windows start
// transparent in the area, so what a child does not paint shows the parent beneath
// (which Qt has already painted); WM_ERASEBKGND when erasing was asked; WM_PAINT,
// whose BeginPaint hands out a context on the surface clipped to the area. The
// surface is then drawn onto the widget. A client-area context (GetDC) reads what the
// window last showed in its client area: its own painting with its children's over
// it, as reading a window's pixels does on the platform when children are not
// clipped. That is what the image button copies as its background, so an emblem on a
// panel blends into the panel, not into the window's gradient behind it.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/message_p.h"
#include "platform/user/paint.h"
#include "platform/user/paint_cycle_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

qreal RatioOf(const QWidget* widget)
{
    const qreal r = widget->devicePixelRatioF();
    return r > 0 ? r : 1.0;
}

// The surface holds the device pixels of the client area at the ratio of the screen
// the window is on. It is made again when the size or the ratio changes; what it held
// is kept where it still applies, and a new ratio gets a whole repaint anyway.
void EnsureSurface(WindowRecord* rec)
{
    const QSize size = rec->widget->size();
    const qreal ratio = RatioOf(rec->widget);
    const QSize device = gdi::DeviceSize(size.expandedTo(QSize(1, 1)), ratio);
    if (!rec->surface.isNull() && rec->surface.size() == device && rec->surface.devicePixelRatio() == ratio)
        return;
    QImage fresh(device, gdi::kSurfaceFormat);
    fresh.setDevicePixelRatio(ratio);
    fresh.fill(Qt::transparent);
    if (!rec->surface.isNull() && rec->surface.devicePixelRatio() == ratio) {
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, rec->surface);
    }
    rec->surface = fresh;
}

// Where a window's client origin falls in device pixels of its top-level window: its
// logical place there, rounded as every other logical edge is.
QPoint DeviceOrigin(QWidget* widget, qreal ratio)
{
    const QPoint at = widget->isWindow() ? QPoint(0, 0) : widget->mapTo(widget->window(), QPoint(0, 0));
    return QPoint(gdi::ToDevice(at.x(), ratio), gdi::ToDevice(at.y(), ratio));
}

// Copies `device` pixels of `image` 1:1 to device pixels at `to` of what `painter`
// paints on, when the painter scales logical units by `ratio`.
void DrawDevicePixels(QPainter& painter, QPoint to, const QImage& image, const QRect& device, qreal ratio)
{
    painter.drawImage(gdi::LogicalRectF(QRect(to, device.size()), ratio), image, QRectF(device));
}

// Paints the surfaces of `parent`'s visible children over `painter` (on the surface of
// the window `top`, logical units scaled by `ratio`), bottom first, each at its place
// in device pixels, and theirs in turn. Children that Qt draws itself (edits) keep no
// surface and add nothing.
void PaintChildren(QPainter& painter, QWidget* parent, QWidget* top, qreal ratio)
{
    const QPoint origin = DeviceOrigin(top, ratio);
    for (QObject* object : parent->children()) {  // Qt keeps them in stacking order
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        WindowRecord* rec = Lookup(WindowFromWidget(child));
        if (!rec)
            continue;
        if (!rec->surface.isNull()) {
            // In device pixels: `painter` scales logical units by `ratio`.
            const QRectF to = gdi::LogicalRectF(QRect(DeviceOrigin(child, ratio) - origin,
                                                      gdi::DeviceSize(child->size(), ratio)),
                                                ratio);
            painter.drawImage(to, rec->surface, QRectF(rec->surface.rect()));
        }
        PaintChildren(painter, child, top, ratio);
    }
}

}  // namespace

void PaintCycle(HWND hwnd, const QRect& rect, QWidget* target)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return;
    EnsureSurface(rec);
    const qreal ratio = rec->surface.devicePixelRatio();
    const QRect area = rect.intersected(QRect(QPoint(0, 0), rec->widget->size().expandedTo(QSize(1, 1))));
    if (rec->parent) {
        // Cleared where the program will paint (the device pixels the area maps to),
        // not beyond: a pixel it would not paint keeps what it last showed.
        gdi::FillDevicePixels(rec->surface, gdi::DeviceRect(area, ratio), qRgba(0, 0, 0, 0));
    }
    bool erase = rec->eraseRequested || !rec->noEraseRequested;
    rec->eraseRequested = rec->noEraseRequested = false;
    rec->pendingUpdate = QRegion();
    rec->erased = false;
    if (erase) {
        HDC hdc = gdi::CreateSurfaceDC(&rec->surface, area);
        rec->erased = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) != 0;
        DeleteDC(hdc);
        rec = Lookup(hwnd);
        if (!rec)
            return;
    }
    rec->paintRect = area;
    rec->inPaint = true;
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    rec = Lookup(hwnd);
    if (!rec)
        return;
    rec->inPaint = false;
    rec->paintRect = QRect();
    QPainter p(target);
    if (ratio == 1.0 || rec->surface.devicePixelRatio() != ratio) {
        p.drawImage(area.topLeft(), rec->surface, area);
        return;
    }
    // Device pixels 1:1. The area is taken whole pixels outward: Qt may repaint a
    // pixel the area only partly covers. Qt puts a child's origin where its logical
    // place rounds to, as the parent's surface and the client-area copies have it.
    const QRect device =
        QRect(QPoint(static_cast<int>(std::floor(area.left() * ratio)), static_cast<int>(std::floor(area.top() * ratio))),
              QPoint(static_cast<int>(std::ceil((area.right() + 1) * ratio)) - 1,
                     static_cast<int>(std::ceil((area.bottom() + 1) * ratio)) - 1))
            .intersected(rec->surface.rect());
    DrawDevicePixels(p, device.topLeft(), rec->surface, device, ratio);
}

HBRUSH RequestColors(HWND hwnd, UINT ctlColorMsg, HDC hdc)
{
    HWND parent = GetParent(hwnd);
    HWND to = parent ? parent : hwnd;
    return reinterpret_cast<HBRUSH>(SendMessageW(to, ctlColorMsg, reinterpret_cast<WPARAM>(hdc),
                                                 reinterpret_cast<LPARAM>(hwnd)));
}

}  // namespace quillet::user

using namespace quillet::user;

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint)
{
    WindowRecord* rec = Lookup(hWnd);
    if (!rec || !lpPaint)
        return nullptr;
    EnsureSurface(rec);
    *lpPaint = PAINTSTRUCT{};
    QRect area = rec->inPaint ? rec->paintRect : QRect();
    lpPaint->hdc = quillet::gdi::CreateSurfaceDC(&rec->surface, area);
    lpPaint->fErase = !rec->erased;
    lpPaint->rcPaint = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // Only the first BeginPaint of a cycle gets the area, as a paint validates it.
    rec->erased = true;
    return lpPaint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint && lpPaint->hdc)
        DeleteDC(lpPaint->hdc);
    return TRUE;
}

HDC GetDC(HWND hWnd)
{
    WindowRecord* rec = Lookup(hWnd);
    if (!rec)
        return nullptr;
    EnsureSurface(rec);
    rec->clientCopy = rec->surface.copy();
    {
        QPainter painter(&rec->clientCopy);
        PaintChildren(painter, rec->widget, rec->widget, rec->clientCopy.devicePixelRatio());
    }
    // Drawing through this context lands in the copy only; the program reads through
    // it and paints in WM_PAINT.
    return quillet::gdi::CreateSurfaceDC(&rec->clientCopy, QRect(QPoint(0, 0), rec->widget->size()));
}

int ReleaseDC(HWND, HDC hDC) { return hDC && DeleteDC(hDC) ? 1 : 0; }

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        QRect r = lpRect ? QRect(QPoint(lpRect->left, lpRect->top), QPoint(lpRect->right - 1, lpRect->bottom - 1))
                         : rec->widget->rect();
        if (bErase)
            rec->eraseRequested = true;
        else
            rec->noEraseRequested = true;
        rec->pendingUpdate += r;
        rec->host->Invalidated();
        rec->widget->update(r);
        return TRUE;
    }) != 0;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    WindowRecord* rec = Lookup(hWnd);
    if (!rec)
        return FALSE;
    if (!lpRect)
        rec->pendingUpdate = QRegion();
    else
        rec->pendingUpdate -= QRect(QPoint(lpRect->left, lpRect->top), QPoint(lpRect->right - 1, lpRect->bottom - 1));
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        if (!rec->pendingUpdate.isEmpty() && rec->widget->isVisible())
            rec->widget->repaint(rec->pendingUpdate);
        return TRUE;
    }) != 0;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN, UINT flags)
{
    if (!IsWindow(hWnd))
        return FALSE;
    if (flags & RDW_INVALIDATE)
        InvalidateRect(hWnd, lprcUpdate, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE)
        ValidateRect(hWnd, lprcUpdate);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hWnd);
    return TRUE;
}
