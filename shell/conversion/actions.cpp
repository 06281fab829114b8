#include "shell/conversion/actions.h"

#include <QApplication>
#include <QWebEnginePage>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "extract/fetch/conversion.h"
#include "extract/page_address.h"
#include "extract/percent_coding.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/browser/html_viewer.h"
#include "shell/browser/notice.h"
#include "shell/browser/page_copy.h"
#include "shell/controls/control_access.h"
#include "shell/controls/qt_text.h"
#include "shell/conversion/conversion_history.h"
#include "shell/conversion/conversion_job.h"
#include "shell/conversion/failure_wording.h"
#include "shell/settings/settings.h"

namespace veltrano {
namespace {

constexpr std::string_view kSearchPath = "/search?search=";
constexpr std::string_view kSearchSuffix = "&id=1";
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

// The browser's copy of `address`, for a fixed request that a gate may have refused (`refused`):
// waits for the browser's load with the window's input held. Nothing when the user gave up.
std::optional<PageCopy> CopyFromBrowser(const ActionTarget& target, const Text& address,
                                        const Conversion& refused) {
  PageCopy copy;
  std::optional<PageCopier> copier;
  const bool waited = target.jobs.Await([&](const std::function<void()>& done) {
    copier.emplace(
        *target.browser.page(), TextToUrl(address), !IsSuccessStatus(refused.http_status), false,
        [&copy, done](const PageCopy& made) {
          copy = made;
          done();
        },
        nullptr);
  });
  if (!waited) return std::nullopt;
  return copy;
}

}  // namespace

Text SearchAddressFor(std::string_view host, const Text& keyword) {
  const std::string encoded = PercentEncode(TrimBothEnds(keyword).bytes(), KeptAsTyped);
  return ConcatText({"http://", host, kSearchPath, encoded, kSearchSuffix});
}

void ConvertPageAddress(const ActionTarget& target) {
  if (target.jobs.Running()) return;
  const BusyCursor busy;
  target.notice.Clear();
  target.notice.ShowLater(kFetchingDelay, QString::fromUtf8(kFetchingNotice));
  target.notice.ShowLater(kEscHintDelay, QString::fromUtf8(kFetchingEscNotice));
  const bool boxes_held_text =
      !GetEditText(target.page_address).empty() || !GetEditText(target.result).empty();
  const Text address = NormalisePageAddress(GetEditText(target.page_address));
  SetBrowserAddress(target.browser, address);
  ConversionOptions options;
  target.cookies.HandTo(options.fetch);
  options.fetch.proxy = target.settings.FetchProxy();
  // The whole list comes with the same fetch, for the result box's menu.
  options.every_entry = true;
  Conversion conversion = target.jobs.Run(address, options);
  std::optional<PageCopy> copy;
  if (MayBeGated(conversion)) copy = CopyFromBrowser(target, address, conversion);
  const bool from_browser =
      copy && copy->outcome == PageCopyOutcome::kCopied && copy->conversion.ok();
  const long refused_status = conversion.http_status;
  if (from_browser) conversion = std::move(copy->conversion);
  SetEditText(target.page_address, conversion.first.raw);
  SetEditText(target.result, conversion.first.address);
  const ConversionFailure failure = conversion.failure;
  const long http_status = conversion.http_status;
  target.conversions.Remember(address, std::move(conversion));
  const std::size_t entries = target.conversions.LastEntries().size();
  const bool more = target.conversions.LastEntriesTruncated();
  // The boxes end empty on a failure, as always; the notice only says why.
  QString notice;
  if (failure == ConversionFailure::kNone) {
    notice = from_browser ? BrowserCopyNotice(refused_status, entries, more)
                          : EntriesNotice(entries, more);
  } else if (copy && copy->outcome == PageCopyOutcome::kOtherHost) {
    notice = OtherHostNotice(failure, http_status, address, boxes_held_text, copy->host);
  } else {
    notice = FailureNotice(failure, http_status, address, boxes_held_text);
  }
  target.notice.Show(notice);
}

void ConvertBrowserAddress(const ActionTarget& target, const Text& address) {
  if (target.jobs.Running()) return;
  SetEditText(target.page_address, address);
  ConvertPageAddress(target);
}

void ShowConversionPair(const ActionTarget& target, const Text& page, const Text& result) {
  if (target.jobs.Running()) return;
  SetEditText(target.page_address, page);
  SetEditText(target.result, result);
}

void SearchKeyword(const ActionTarget& target) {
  if (target.jobs.Running()) return;
  target.notice.Clear();
  const std::string host = target.settings.SearchHost().toStdString();
  // With no site there is nothing to ask: the notice says where to set one, where the engine
  // would show an error page that does not.
  if (host.empty()) {
    target.notice.Show(QString::fromUtf8(kNoSearchSiteNotice));
    return;
  }
  SetBrowserAddress(target.browser, SearchAddressFor(host, GetEditText(target.keyword)));
}

}  // namespace veltrano
