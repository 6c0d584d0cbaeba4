#include <QtCore/QStringList>
#include <QtGui/QFont>

#include "platform/user/startup_p.h"

namespace quillet::user {

// The design names the fonts of the platform it was written for. Liberation Sans and
// Mono are metric-compatible with the faces those names stand for, so dialog units
// and text widths come out close to the design's; WenQuanYi Micro Hei follows for the
// CJK characters those fonts lack. Substitutions are looked up when a QFont first
// resolves, so this must run before any widget or font exists.
void InstallFontSubstitutions()
{
    const QStringList cjk = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                             QStringLiteral("Droid Sans Fallback")};
    const QStringList sans = QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")} + cjk;
    const QStringList mono = QStringList{QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                         QStringLiteral("WenQuanYi Micro Hei Mono")} + cjk;
    for (const char* name : {"MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "Tahoma", "Arial",
                             "MS Sans Serif", "System"})
        QFont::insertSubstitutions(QString::fromLatin1(name), sans);
    QFont::insertSubstitutions(QStringLiteral("Courier New"), mono);
    QFont::insertSubstitutions(QStringLiteral("Courier"), mono);
}

}  // namespace quillet::user
