// Icons and bitmaps from the program's resources: window-layer services, built on the
// graphics layer's objects. A resource icon is shared: loading the same id again gives
// the same handle, and it lives for the whole run.
#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QImageReader>

#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/paint.h"
#include "platform/user/resource.h"

namespace {

constexpr int kIconSize = 32;  // the system's icon size (SM_CXICON, SM_CYICON)

QByteArray ResourceBytes(LPCWSTR name, LPCWSTR type)
{
    HRSRC res = FindResourceW(nullptr, name, type);
    DWORD size = SizeofResource(nullptr, res);
    const void* bytes = LockResource(LoadResource(nullptr, res));
    if (!bytes || size == 0)
        return QByteArray();
    return QByteArray::fromRawData(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
}

QList<QImage> DecodeAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QList<QImage> images;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

// The picture of the icon that suits `scale`: the one of the device size when the
// icon has it, else the nearest, brought to that size smoothly. It carries the scale,
// so it covers the icon's logical size.
QImage IconPictureFor(const QList<QImage>& pictures, qreal scale)
{
    const int want = static_cast<int>(std::ceil(kIconSize * scale - 1e-6));
    QImage best;
    for (const QImage& p : pictures)
        if (best.isNull() || std::abs(p.width() - want) < std::abs(best.width() - want))
            best = p;
    if (best.isNull())
        return best;
    if (best.width() != want || best.height() != want)
        best = best.scaled(want, want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    best.setDevicePixelRatio(scale);
    return best;
}

}  // namespace

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    // The platform's own icons (a null module) are not provided.
    if (!hInstance || !IS_INTRESOURCE(lpIconName))
        return nullptr;
    static QMutex mutex;
    static QHash<quintptr, HICON> cache;
    const auto id = reinterpret_cast<quintptr>(lpIconName);
    QMutexLocker lock(&mutex);
    if (HICON known = cache.value(id))
        return known;
    const QByteArray bytes = ResourceBytes(lpIconName, RT_ICON);
    if (bytes.isEmpty())
        return nullptr;
    // Qt reads the .ico container through its image plugin, which needs the GUI
    // application's plugin paths; the QIcon needs the application too.
    HICON icon = quillet::gdi::CreateSharedIcon(DecodeAll(bytes));
    if (icon)
        cache.insert(id, icon);
    return icon;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon)
{
    const QList<QImage> pictures = quillet::gdi::IconPictures(hIcon);
    if (pictures.isEmpty())
        return FALSE;
    return quillet::gdi::DrawPicture(hDC, x, y, IconPictureFor(pictures, quillet::gdi::DeviceScale(hDC))) ? TRUE
                                                                                                          : FALSE;
}

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName)
{
    const QByteArray bytes = ResourceBytes(lpBitmapName, RT_BITMAP);
    if (bytes.isEmpty())
        return nullptr;
    return quillet::gdi::CreateBitmapFromImage(QImage::fromData(bytes));
}
