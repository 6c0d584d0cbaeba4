// Icons from the program's resources. A resource icon is shared: loading the same id
// again gives the same handle, and it lives for the whole run.
#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdi/gdi_object_p.h"
#include "platform/user/paint.h"
#include "platform/user/resource.h"

using namespace quillet::gdi;

namespace {

constexpr int kIconSize = 32;  // the system's icon size (SM_CXICON, SM_CYICON)

Icon* Decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    auto* icon = new Icon;
    QImage best;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (image.isNull())
            continue;
        image = image.convertToFormat(kSurfaceFormat);
        icon->icon.addPixmap(QPixmap::fromImage(image));
        if (best.isNull() || std::abs(image.width() - kIconSize) < std::abs(best.width() - kIconSize))
            best = image;
    }
    if (best.isNull()) {
        delete icon;
        return nullptr;
    }
    icon->large = best.width() == kIconSize && best.height() == kIconSize
                      ? best
                      : best.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon->stock = true;  // shared, never deleted
    return icon;
}

}  // namespace

namespace quillet::gdi {

QIcon ToQIcon(HICON hicon)
{
    Icon* icon = LookupAs<Icon>(hicon, Kind::Icon);
    return icon ? icon->icon : QIcon();
}

}  // namespace quillet::gdi

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    // The platform's own icons (a null module) are not provided.
    if (!hInstance || !IS_INTRESOURCE(lpIconName))
        return nullptr;
    static QMutex mutex;
    static QHash<quintptr, Icon*> cache;
    const auto id = reinterpret_cast<quintptr>(lpIconName);
    QMutexLocker lock(&mutex);
    if (Icon* known = cache.value(id))
        return static_cast<HICON>(static_cast<void*>(known));
    HRSRC res = FindResourceW(nullptr, lpIconName, RT_ICON);
    DWORD size = SizeofResource(nullptr, res);
    const void* bytes = LockResource(LoadResource(nullptr, res));
    if (!bytes || size == 0)
        return nullptr;
    // Qt reads the .ico container through its image plugin, which needs the GUI
    // application's plugin paths; the QIcon needs the application too.
    Icon* icon = Decode(QByteArray::fromRawData(static_cast<const char*>(bytes), static_cast<qsizetype>(size)));
    if (!icon)
        return nullptr;
    Register(icon);
    cache.insert(id, icon);
    return static_cast<HICON>(static_cast<void*>(icon));
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon)
{
    Dc* dc = LookupDc(hDC);
    Icon* icon = LookupAs<Icon>(hIcon, Kind::Icon);
    if (!dc || !icon || !dc->Target())
        return FALSE;
    QPainter painter(dc->Target());
    painter.setClipRect(dc->ClipPixels());
    painter.drawImage(QPoint(x, y) + dc->Offset(), icon->large);
    return TRUE;
}
