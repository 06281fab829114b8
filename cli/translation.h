// The converter's own messages in the user's language, through gettext: the catalog of the
// "veltrano-convert" domain for the locale's LC_MESSAGES (Chinese under zh_CN), the English
// original under C or where there is no catalog. Page bytes are never looked up.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace veltrano {

// Finds the catalogs: the "locale" folder that the install (and the build tree) places at
// VELTRANO_LOCALE_DIR_FROM_PROGRAM relative to the running program, and translations come in
// UTF-8 whatever the locale's codeset, as every message is shown through TerminalText. Call once,
// after setlocale(); without it, every message stays English.
void SetUpTranslation();

// `message` in the user's language; `message` itself where there is no translation.
std::string Translated(const char* message);

// Translated(message) with each "{1}", "{2}", ... replaced by the argument of that number, so a
// translation may put them in another order.
std::string Translated(const char* message, std::initializer_list<std::string_view> arguments);

}  // namespace veltrano
