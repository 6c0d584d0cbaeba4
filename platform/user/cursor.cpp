// Cursors: the system cursors by their ids, shown on the widget under the mouse.
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/user/cursor_p.h"
#include "platform/user/registry_p.h"

namespace quillet::user {

namespace {
// The QPointer turns null when the widget is destroyed, so SetCursor then falls back to the widget
// under the mouse.
QPointer<QWidget> g_cursorTarget;
HCURSOR g_currentCursor = nullptr;

// Turns a handle back into the id it carries: 32513 gives the I-beam, while 32512 and null both
// end at the arrow.
Qt::CursorShape ShapeOf(HCURSOR h)
{
    switch (reinterpret_cast<ULONG_PTR>(h)) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}
}  // namespace

void SetCursorTarget(QWidget* widget) { g_cursorTarget = widget; }

HCURSOR ClassCursor(HWND hwnd)
{
    // A handle with no record gets the arrow too.
    WindowRecord* rec = Lookup(hwnd);
    bool edit = rec && rec->kind == WindowKind::Edit;
    return LoadCursorW(nullptr, edit ? IDC_IBEAM : IDC_ARROW);
}

}  // namespace quillet::user

using namespace quillet::user;

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    if (hInstance || !IS_INTRESOURCE(lpCursorName))
        return nullptr;
    ULONG_PTR id = reinterpret_cast<ULONG_PTR>(lpCursorName);
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32646: case 32648: case 32649:
        // The handle is the id itself, with nothing allocated. An id added here also needs a case
        // in ShapeOf, or it shows as the arrow.
        return reinterpret_cast<HCURSOR>(id);
    default:
        return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR previous = g_currentCursor;
    g_currentCursor = hCursor;
    QWidget* target = g_cursorTarget.data();
    if (!target)
        target = QApplication::widgetAt(QCursor::pos());
    if (target) {
        // Null hides the cursor; it is tested first because ShapeOf would make it an arrow.
        if (!hCursor)
            target->setCursor(Qt::BlankCursor);
        else if (target->cursor().shape() != ShapeOf(hCursor))
            target->setCursor(ShapeOf(hCursor));
    }
    return previous;
}

// The last handle given to SetCursor, even if no widget was there to show it.
HCURSOR GetCursor() { return g_currentCursor; }
