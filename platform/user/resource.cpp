/*
 * Serves the resource calls from files in the Qt resource system. FindResourceW turns a type and
 * an id into a path, and Find reads that file once into a cache shared by all threads. The handle
 * it returns is the address of the cached entry, which SizeofResource, LoadResource and
 * LockResource cast back. LoadStringW goes straight to the same cache.
 */
#include "platform/user/resource.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>

#include "platform/gdi/gdi_bridge_p.h"

namespace {

// Resource data stays loaded for the whole run, as a module's resources do; each is
// read once and handed out by pointer.
struct Resource {
    QByteArray bytes;
};

QString TypeName(LPCWSTR type)
{
    if (!IS_INTRESOURCE(type))
        return QString::fromUtf16(type);
    switch (reinterpret_cast<ULONG_PTR>(type)) {
    case 2: return QStringLiteral("BITMAP");
    // Icons and icon groups share one folder, so either type with the same id finds the same file.
    case 3:
    case 14: return QStringLiteral("ICON");
    case 5: return QStringLiteral("DIALOG");
    case 6: return QStringLiteral("STRING");
    default: return QString::number(reinterpret_cast<ULONG_PTR>(type));
    }
}

Resource* Find(const QString& type, UINT id)
{
    static QMutex mutex;
    // Entries are held by pointer, so an address handed out stays good when the hash grows.
    static QHash<QString, std::shared_ptr<Resource>> cache;
    QString key = QStringLiteral(":/quillet/%1/%2").arg(type).arg(id);
    // Held through the read, so two threads asking for one resource load it once. A missing file
    // isn't cached and is tried again on the next call.
    QMutexLocker lock(&mutex);
    auto it = cache.find(key);
    if (it != cache.end())
        return it.value().get();
    QFile file(key);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto res = std::make_shared<Resource>();
    res->bytes = file.readAll();
    cache.insert(key, res);
    // A picture may come drawn for other scales too, as "<id>@<scale>x" beside it; the
    // graphics layer keeps those with the picture's bytes, for whoever decodes them.
    const QDir folder(QStringLiteral(":/quillet/%1").arg(type));
    const QString prefix = QStringLiteral("%1@").arg(id);
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*x")}, QDir::Files)) {
        bool ok = false;
        const qreal scale = name.mid(prefix.size(), name.size() - prefix.size() - 1).toDouble(&ok);
        QFile variant(folder.filePath(name));
        if (ok && scale > 0 && variant.open(QIODevice::ReadOnly))
            quillet::gdi::AddScaledPicture(res->bytes, scale, variant.readAll());
    }
    return res.get();
}

}  // namespace

HRSRC FindResourceW(HMODULE, LPCWSTR lpName, LPCWSTR lpType)
{
    if (!lpName || !IS_INTRESOURCE(lpName) || !lpType)
        return nullptr;
    UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpName));
    return reinterpret_cast<HRSRC>(Find(TypeName(lpType), id));
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    auto* res = reinterpret_cast<Resource*>(hResInfo);
    return res ? static_cast<DWORD>(res->bytes.size()) : 0;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) { return reinterpret_cast<HGLOBAL>(hResInfo); }

LPVOID LockResource(HGLOBAL hResData)
{
    auto* res = reinterpret_cast<Resource*>(hResData);
    return res ? static_cast<LPVOID>(res->bytes.data()) : nullptr;
}

int LoadStringW(HINSTANCE, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    Resource* res = Find(QStringLiteral("STRING"), uID);
    if (!res || !lpBuffer || cchBufferMax <= 0)
        return 0;
    QString text = QString::fromUtf8(res->bytes);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // One place is kept for the NUL: 10 characters into a buffer of 8 give n = 7, with the NUL at
    // index 7.
    int n = static_cast<int>(std::min<qsizetype>(text.size(), cchBufferMax - 1));
    for (int i = 0; i < n; ++i)
        lpBuffer[i] = text.at(i).unicode();
    lpBuffer[n] = 0;
    return n;
}

