#include <QtGui/QGuiApplication>

#include "platform/user/startup_p.h"
#include "platform/user/translations_p.h"

namespace quillet::user {

void PrepareApplication()
{
    InstallFontSubstitutions();
    SetDesktopEntryName();
    EndAtOnceWhenTheDisplayGoes();
}

void StartApplication() { InstallQtTranslations(); }

// The first window takes the name when it is created, so it must be set before then.
void SetDesktopEntryName()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLET_APP_ID));
}

}  // namespace quillet::user
