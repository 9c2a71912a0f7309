// The texts Qt's own widgets show (a file dialog's labels and buttons, its question before
// replacing a file, an edit field's context menu) in the window's language: Qt's translation
// for Chinese, its own English otherwise. Without the translation files (the package
// qt6-translations-l10n) they stay English.
#pragma once

#include "lang/lang.hpp"

namespace corvel {

// Makes Qt's own texts those of `language` from now on, for the whole program.
void use_qt_texts(interface_language language);

}  // namespace corvel
