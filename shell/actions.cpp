/*
 * Runs the window's actions: converting the page address box, converting an address handed in from
 * the browser, and searching a keyword. ConvertPageAddress normalises the box, points the browser
 * at it, and runs the conversion job with the browser's cookies. It then fills the page address
 * and result boxes and remembers the conversion under the address. Every action returns at once
 * while a conversion job is running, and ConvertBrowserAddress writes the box and then reuses
 * ConvertPageAddress.
 */
#include "shell/actions.h"

#include <QApplication>
#include <string>
#include <string_view>
#include <utility>

#include "extract/conversion.h"
#include "extract/page_address.h"
#include "extract/percent_decode.h"
#include "shell/control_access.h"
#include "shell/conversion_job.h"
#include "shell/cookie_mirror.h"
#include "shell/main_window.h"

namespace veltrano {
namespace {

constexpr std::string_view kSearchPath = "/search?search=";
constexpr std::string_view kSearchSuffix = "&id=1";
// Besides ASCII letters and digits, only these bytes stay as typed in a search keyword; spaces,
// high bytes and any other byte are percent-escaped.
constexpr std::string_view kKeptAsTyped = "-._~!$'()*,;:@/?=[]";

bool KeptAsTyped(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') ||
         kKeptAsTyped.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The window takes no input while the action waits for its fetch; the pointer says so until the
// action ends, however it ends.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

Text SearchAddressFor(const Text& keyword) {
  // The keyword is trimmed first, so " a b " is encoded from "a b".
  const std::string encoded = PercentEncode(TrimBothEnds(keyword).bytes(), KeptAsTyped);
  return ConcatText({"http://", kSearchHost, kSearchPath, encoded, kSearchSuffix});
}

void ConvertPageAddress(MainWindow& window) {
  if (ConversionJobRunning()) return;
  const BusyCursor busy;
  const Text typed = NormalisePageAddress(GetEditText(window.PageAddressBox()));
  SetBrowserAddress(window.Browser(), typed);
  // The box is read again after the browser is pointed at it, so the job converts whatever the box
  // holds by then.
  const Text address = NormalisePageAddress(GetEditText(window.PageAddressBox()));
  ConversionOptions options;
  options.fetch.cookies = window.BrowserCookies().CookieLines();
  // The whole list comes with the same fetch, for the result box's menu.
  options.every_entry = true;
  Conversion conversion = RunConversionJob(window, address, options);
  SetEditText(window.PageAddressBox(), conversion.entry);
  const Text entry = GetEditText(window.PageAddressBox());
  SetEditText(window.ResultBox(), DecodePercentEscapes(entry));
  window.Conversions().Remember(address, std::move(conversion));
}

void ConvertBrowserAddress(MainWindow& window, const Text& address) {
  if (ConversionJobRunning()) return;
  SetEditText(window.PageAddressBox(), address);
  ConvertPageAddress(window);
}

void SearchKeyword(MainWindow& window) {
  if (ConversionJobRunning()) return;
  SetBrowserAddress(window.Browser(), SearchAddressFor(GetEditText(window.KeywordBox())));
}

}  // namespace veltrano
