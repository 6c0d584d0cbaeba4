#include "platform/user/translations_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

#include <mutex>

namespace quillet::user {

void InstallQtTranslations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto* app = QCoreApplication::instance();
        if (!app)
            return;
        auto* translator = new QTranslator(app);
        if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    });
}

QString LayerText(const char* context, const char* source)
{
    InstallQtTranslations();
    return QCoreApplication::translate(context, source);
}

}  // namespace quillet::user
