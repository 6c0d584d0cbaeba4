// Icon objects, and drawing a picture of any scale onto a context.
#include <QtGui/QPainter>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdi/gdi_object_p.h"

namespace quillet::gdi {

QIcon ToQIcon(HICON hicon)
{
    Icon* icon = LookupAs<Icon>(hicon, Kind::Icon);
    return icon ? icon->icon : QIcon();
}

HICON CreateSharedIcon(const QList<QImage>& pictures)
{
    auto* icon = new Icon;
    for (const QImage& picture : pictures) {
        if (picture.isNull())
            continue;
        QImage image = picture.convertToFormat(kSurfaceFormat);
        icon->icon.addPixmap(QPixmap::fromImage(image));
        icon->pictures.append(image);
    }
    if (icon->pictures.isEmpty()) {
        delete icon;
        return nullptr;
    }
    icon->stock = true;  // shared, never deleted
    return static_cast<HICON>(Register(icon));
}

QList<QImage> IconPictures(HICON hicon)
{
    Icon* icon = LookupAs<Icon>(hicon, Kind::Icon);
    return icon ? icon->pictures : QList<QImage>();
}

bool DrawPicture(HDC hdc, int x, int y, const QImage& picture)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || !dc->Target() || picture.isNull())
        return false;
    const qreal scale = dc->Scale();
    const QSize logical = LogicalSize(picture);
    const QRect device = dc->ToPixels(x, y, logical.width(), logical.height());
    QImage pixels = picture;
    if (pixels.size() != device.size())
        pixels = pixels.scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The painter works in logical units at the target's scale; the picture's place and
    // the clip are given as the device pixels they cover, so the picture lands on
    // exactly the pixels a fill or a block copy of that area would.
    QPainter painter(dc->Target());
    painter.setClipRect(LogicalRectF(dc->ClipPixels(), scale));
    painter.drawImage(LogicalRectF(device, scale), pixels);
    return true;
}

}  // namespace quillet::gdi
