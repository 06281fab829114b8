#include "extract/download_name.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "extract/display_rule.h"
#include "extract/download_address.h"
#include "extract/percent_coding.h"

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

// `gbk` read as GB18030 in UTF-8; a byte that starts no valid character becomes
// kNameReplacement.
std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  const iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char buffer[64];
  char* next = const_cast<char*>(gbk.data());
  std::size_t left = gbk.size();
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof(buffer);
    const std::size_t converted = iconv(cd, &next, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (converted != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    out += kNameReplacement;
    ++next;
    --left;
  }
  iconv_close(cd);
  return out;
}

// The first character of the well-formed UTF-8 `utf8`.
char32_t FirstCharacter(std::string_view utf8, std::size_t length) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (length == 1) return lead;
  char32_t c = static_cast<char32_t>(lead & (0x7F >> length));
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
  }
  return c;
}

bool MustBeReplaced(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string DownloadName(const Text& address) {
  const std::string url = DownloadAddress(address);
  const Text segment = DecodePercentEscapes(Text(LastPathSegment(url)));
  const std::string_view bytes = segment.bytes();
  const std::string utf8 =
      DisplayEncodingOf(bytes) == SourceEncoding::kUtf8 ? std::string(bytes) : GbkToUtf8(bytes);
  std::string name;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::string_view rest = std::string_view(utf8).substr(i);
    // Never 0: the text is well-formed UTF-8 by now.
    const std::size_t length = std::max<std::size_t>(1, Utf8SequenceLength(rest));
    const char32_t c = FirstCharacter(rest, length);
    const bool replace = MustBeReplaced(c) || (i == 0 && c == '.');
    const std::size_t size = replace ? 1 : length;
    if (name.size() + size > kMaxDownloadNameBytes) break;
    if (replace) {
      name += kNameReplacement;
    } else {
      name.append(rest.substr(0, length));
    }
    i += length;
  }
  return name;
}

}  // namespace veltrano
