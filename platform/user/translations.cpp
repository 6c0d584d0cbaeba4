/*
 * Installs Qt's own translations for the user's locale and looks texts up through the
 * application's translators. The application object must exist first, as it owns the translator;
 * one that fails to load is deleted.
 */
#include "platform/user/translations_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

namespace quillet::user {

void InstallQtTranslations()
{
    auto* app = QCoreApplication::instance();
    auto* translator = new QTranslator(app);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QString LayerText(const char* context, const char* source) { return QCoreApplication::translate(context, source); }

}  // namespace quillet::user
