/*
 * Binds the gettext domain to a locale folder found relative to the running program's own path,
 * then looks messages up in it and fills numbered placeholders.
 */
#include "cli/translation.h"

#include <libintl.h>

#include <filesystem>
#include <system_error>

namespace veltrano {
namespace {

constexpr const char* kDomain = "veltrano-convert";
constexpr const char* kCatalogCodeset = "UTF-8";
constexpr const char* kSelf = "/proc/self/exe";

}  // namespace

void SetUpTranslation() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink(kSelf, error);
  // Without its own path the program cannot find its catalogs, and speaks English.
  if (error) return;
  const std::filesystem::path folder = program.parent_path() / VELTRANO_LOCALE_DIR_FROM_PROGRAM;
  // When binding fails the codeset is left unset, and lookups return the untranslated message.
  if (bindtextdomain(kDomain, folder.c_str()) == nullptr) return;
  bind_textdomain_codeset(kDomain, kCatalogCodeset);
}

std::string Translated(const char* message) { return dgettext(kDomain, message); }

std::string Translated(const char* message, std::initializer_list<std::string_view> arguments) {
  const std::string pattern = Translated(message);
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::size_t close = pattern.find('}', i);
    // Only one digit from 1 up to the argument count between braces is a placeholder: with
    // arguments "a", "b", the pattern "{2} of {1}" gives "b of a", while "{0}", "{3}" and "{12}"
    // are copied as they stand.
    if (pattern[i] == '{' && close != std::string::npos && close - i == 2 &&
        pattern[i + 1] >= '1' &&
        static_cast<std::size_t>(pattern[i + 1] - '0') <= arguments.size()) {
      text += *(arguments.begin() + (pattern[i + 1] - '1'));
      // Jumps to the closing brace; the loop's increment then moves past it.
      i = close;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace veltrano
