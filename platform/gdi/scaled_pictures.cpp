// Pictures drawn for other scales, kept with the encoded 1x picture they stand for.
#include <QtCore/QHash>
#include <QtCore/QMutex>

#include "platform/gdi/gdi_bridge_p.h"

namespace quillet::gdi {

namespace {

QMutex& Mutex()
{
    static QMutex m;
    return m;
}

QHash<QByteArray, QList<std::pair<qreal, QByteArray>>>& Table()
{
    static auto* t = new QHash<QByteArray, QList<std::pair<qreal, QByteArray>>>;  // outlives static destructors
    return *t;
}

}  // namespace

void AddScaledPicture(const QByteArray& base, qreal scale, const QByteArray& encoded)
{
    if (base.isEmpty() || encoded.isEmpty() || scale <= 0)
        return;
    QMutexLocker lock(&Mutex());
    auto& list = Table()[base];
    for (auto& entry : list) {
        if (entry.first == scale) {
            entry.second = encoded;
            return;
        }
    }
    list.append({scale, encoded});
}

QList<std::pair<qreal, QByteArray>> ScaledPictures(const QByteArray& base)
{
    QMutexLocker lock(&Mutex());
    return Table().value(base);
}

}  // namespace quillet::gdi
