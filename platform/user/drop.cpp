// Drops from the desktop: a text/uri-list becomes the paths of a drop record. The
// escapes are decoded straight to bytes and the bytes taken as a native file name, so
// a name that is not UTF-8 arrives exactly (QUrl::toLocalFile would lose it).
#include <QtCore/QByteArray>
#include <QtCore/QUrl>

#include "platform/base/encoding.h"
#include "platform/user/dragdrop_p.h"
#include "platform/user/registry_p.h"

namespace quillet::user {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const QByteArray& in)
{
    std::string out;
    out.reserve(static_cast<size_t>(in.size()));
    for (qsizetype i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::vector<std::u16string> PathsFromUriList(const QByteArray& uriList)
{
    std::vector<std::u16string> paths;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QUrl url = QUrl::fromEncoded(line, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file"))
            continue;
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            continue;
        std::string bytes = PercentDecode(url.path(QUrl::FullyEncoded).toLatin1());
        if (!bytes.empty())
            paths.push_back(Utf16FromNative(bytes));
    }
    return paths;
}

HWND DropTarget(HWND hwnd)
{
    for (WindowRecord* rec = Lookup(hwnd); rec; rec = Lookup(rec->parent)) {
        if (rec->exStyle & WS_EX_ACCEPTFILES)
            return rec->hwnd;
        if (!rec->parent)
            break;
    }
    return nullptr;
}

}  // namespace quillet::user
