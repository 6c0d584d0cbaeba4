// Private: the layer's own texts (system menu, edit menu) in the user's language. Qt's
// own widgets have the same menus, and Qt ships their translations: the platform's
// menus follow the user's language the same way. Qt types allowed; never included
// above the layer.
#pragma once

#include <QtCore/QString>

namespace quillet::user {

// Installs Qt's translations for the user's language, so that Qt's own texts and the
// layer's follow it. Once, right after the application object is made, before the
// first window (StartApplication).
void InstallQtTranslations();

// A text of the layer in the user's language, as Qt words it for its own widgets
// (context and source text as Qt's sources give them); the source text where there is
// no translation.
QString LayerText(const char* context, const char* source);

}  // namespace quillet::user
