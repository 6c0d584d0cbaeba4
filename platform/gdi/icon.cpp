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
    const QRect device = dc->ToPixels(x, y, LogicalSize(picture).width(), LogicalSize(picture).height());
    QImage pixels = picture;
    if (pixels.size() != device.size())
        pixels = pixels.scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixels.setDevicePixelRatio(1.0);
    // Drawn in device pixels: the target's own ratio is set aside for the copy.
    const QRect clip = dc->ClipPixels();
    QImage& target = *dc->Target();
    target.setDevicePixelRatio(1.0);
    {
        QPainter painter(&target);
        painter.setClipRect(clip);
        painter.drawImage(device.topLeft(), pixels);
    }
    target.setDevicePixelRatio(scale);
    return true;
}

}  // namespace quillet::gdi
