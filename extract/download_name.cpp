#include "extract/download_name.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "extract/address_charset.h"
#include "extract/download_address.h"
#include "extract/percent_coding.h"
#include "text/control_code_points.h"

namespace veltrano {
namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr char32_t kIdeographicSpace = 0x3000;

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

// The characters the boxes show as escapes break a name the same way (a 下载 row read as two
// lines, "exe.mkv" that is "vkm.exe"), so a name takes none of them.
bool MustBeReplaced(char32_t c) {
  return c == '/' || IsControlCharacter(c) || IsBidiControl(c) || IsLineSeparator(c);
}

// Characters a name cannot consist of alone: such a name is invisible in a folder listing, or
// means the folder itself or its parent.
bool NamesNothing(char32_t c) { return c == ' ' || c == '.' || c == kIdeographicSpace; }

}  // namespace

std::string DownloadName(const Text& address) {
  const std::string url = DownloadAddress(address);
  const std::string_view last = LastPathSegment(url);
  if (last.empty()) return {};
  const Text segment = DecodePercentEscapes(Text(last));
  const std::string_view bytes = segment.bytes();
  const std::string utf8 =
      DisplayEncodingOf(bytes) == SourceEncoding::kUtf8 ? std::string(bytes) : GbkToUtf8(bytes);
  std::string name;
  bool named = false;  // whether a character that NamesNothing does not cover was kept
  for (std::size_t i = 0; i < utf8.size();) {
    const std::string_view rest = std::string_view(utf8).substr(i);
    // Never 0: the text is well-formed UTF-8 by now.
    const std::size_t length = std::max<std::size_t>(1, Utf8SequenceLength(rest));
    const char32_t c = FirstCodePoint(rest);
    const bool replace = MustBeReplaced(c) || (i == 0 && c == '.');
    const std::size_t size = replace ? 1 : length;
    if (name.size() + size > kMaxDownloadNameBytes) break;
    if (replace) {
      name += kNameReplacement;
    } else {
      name.append(rest.substr(0, length));
    }
    named = named || !NamesNothing(c);
    i += length;
  }
  return named ? name : std::string(kFallbackDownloadName);
}

}  // namespace veltrano
