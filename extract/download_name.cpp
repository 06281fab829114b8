#include "extract/download_name.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "extract/download_address.h"
#include "extract/percent_decode.h"

namespace veltrano {
namespace {

constexpr std::string_view kSchemeEnd = "://";

// The bytes between the address's last "/" after its host and its query or fragment.
std::string_view LastPathSegment(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t host = url.find(kSchemeEnd);
  if (host == std::string_view::npos) return {};
  const std::size_t path = url.find('/', host + kSchemeEnd.size());
  if (path == std::string_view::npos) return {};
  return url.substr(url.rfind('/') + 1);
}

// Converts `in` from `from` to UTF-8 with iconv; a byte that starts no valid character becomes
// kNameReplacement. Returns false, with `out` unspecified, when `strict` and such a byte occurs.
bool ToUtf8(std::string_view in, const char* from, bool strict, std::string& out) {
  const iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char buffer[64];
  char* next = const_cast<char*>(in.data());
  std::size_t left = in.size();
  bool clean = true;
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof(buffer);
    const std::size_t converted = iconv(cd, &next, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (converted != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    clean = false;
    if (strict) break;
    out += kNameReplacement;
    ++next;
    --left;
  }
  iconv_close(cd);
  return clean || !strict;
}

// The display rule: UTF-8 when the bytes are valid UTF-8, else GBK (read as GB18030).
std::string DisplayUtf8(std::string_view bytes) {
  std::string utf8;
  if (ToUtf8(bytes, "UTF-8", true, utf8)) return utf8;
  ToUtf8(bytes, "GB18030", false, utf8);
  return utf8;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  return lead < 0xF0 ? 3 : 4;
}

bool MustBeReplaced(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string DownloadName(const Text& address) {
  const std::string url = DownloadAddress(address);
  const Text segment = DecodePercentEscapes(Text(LastPathSegment(url)));
  const std::string utf8 = DisplayUtf8(segment.bytes());
  std::string name;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = std::min(Utf8Length(lead), utf8.size() - i);
    char32_t c = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    const bool replace = MustBeReplaced(c) || (i == 0 && c == '.');
    const std::size_t size = replace ? 1 : length;
    if (name.size() + size > kMaxDownloadNameBytes) break;
    if (replace) {
      name += kNameReplacement;
    } else {
      name.append(utf8, i, length);
    }
    i += length;
  }
  return name;
}

}  // namespace veltrano
