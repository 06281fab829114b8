/*
 * Turns a ConversionFailure, the final HTTP status and the fetched address into the Chinese words
 * the window shows. FailureReason builds the long reason from the ReasonFor table, filling in the
 * host for kNoResponse and adding any status that is not a success. FailureNotice and
 * OtherHostNotice wrap that reason, and WithUndoHint always adds the Ctrl+Z hint last.
 * ShortFailureReason uses the separate ShortWordsFor table for batch rows. BrowserCopyNotice and
 * EntriesNotice word the cases where a list was found, and kAndThen joins their parts.
 */
#include "shell/conversion/failure_wording.h"

#include <QUrl>

#include "shell/controls/qt_text.h"

namespace veltrano {
namespace {

// Each %1 and %2 is filled by QString::arg, so every caller must supply exactly the arguments its
// template asks for.
constexpr const char* kEmptyAddress = "输入页面地址是空的";
constexpr const char* kUnreachable = "无法连接 %1";
constexpr const char* kHttpStatus = "HTTP %1";
constexpr const char* kReasonAndStatus = "%1（%2）";
constexpr const char* kShortHttpStatus = "（HTTP %1）";
constexpr const char* kUndoHint = "%1；Ctrl+Z 可恢复原来的内容";
constexpr const char* kEntries = "共 %1 个下载地址：右键 → 全部下载地址";
constexpr const char* kEntriesAndMore = "共 %1 个以上下载地址：右键 → 全部下载地址";
constexpr const char* kFromBrowser = "已从浏览器中的页面取得（%1）";
constexpr const char* kFetchRefused = "网站拒绝了直接获取：HTTP %1";
constexpr const char* kFetchWithoutList = "直接获取的页面没有下载列表";
constexpr const char* kOtherHost = "%1；浏览器跳转到了另一个网站 %2，没有从那里取下载地址";
constexpr const char* kAndThen = "%1；%2";

// The one table of reasons. A switch, so that a new failure kind cannot go without its words.
const char* ReasonFor(ConversionFailure failure) {
  switch (failure) {
    case ConversionFailure::kNone:
      return "";
    case ConversionFailure::kUnsupportedAddress:
      return "不是 http/https 地址";
    case ConversionFailure::kNoResponse:
      // This is the only reason with a placeholder: FailureReason fills it with HostOf(address),
      // so no other caller may show it raw.
      return kUnreachable;
    case ConversionFailure::kBrokeOff:
      return "页面没有传完";
    case ConversionFailure::kRedirectFailed:
      return "页面跳转失败：跳转太多，或跳到了非 http/https 地址";
    case ConversionFailure::kCancelled:
      return "已放弃获取页面";
    case ConversionFailure::kNoList:
      return "本页没有下载列表";
    case ConversionFailure::kListNotClosed:
      return "下载列表不完整";
    case ConversionFailure::kEmptyEntry:
      return "下载列表的第一项是空的";
    case ConversionFailure::kEntryTooLong:
      return "第一个下载地址太长";
  }
  // Reached only for a value outside the enumeration, which a switch over every case cannot
  // otherwise return from.
  return "";
}

using namespace Qt::StringLiterals;

// Built once at static initialisation as QStrings, whereas the long reasons are decoded from UTF-8
// on every call.
const QString kShortUnsupportedAddress = u"不支持的地址"_s;
const QString kShortNoResponse = u"连接失败"_s;
const QString kShortBrokeOff = u"页面没有传完"_s;
const QString kShortRedirectFailed = u"跳转失败"_s;
const QString kShortCancelled = u"已取消"_s;
const QString kShortNoList = u"没有下载地址"_s;
const QString kShortListNotClosed = u"下载列表不完整"_s;
const QString kShortEmptyEntry = u"下载地址为空"_s;
const QString kShortEntryTooLong = u"下载地址太长"_s;

// A batch row's short words, one per failure kind; a switch, as ReasonFor.
QString ShortWordsFor(ConversionFailure failure) {
  switch (failure) {
    case ConversionFailure::kNone:
      // kNone has no short words, so the empty result tells ShortFailureReason to add no status
      // either.
      break;
    case ConversionFailure::kUnsupportedAddress:
      return kShortUnsupportedAddress;
    case ConversionFailure::kNoResponse:
      return kShortNoResponse;
    case ConversionFailure::kBrokeOff:
      return kShortBrokeOff;
    case ConversionFailure::kRedirectFailed:
      return kShortRedirectFailed;
    case ConversionFailure::kCancelled:
      return kShortCancelled;
    case ConversionFailure::kNoList:
      return kShortNoList;
    case ConversionFailure::kListNotClosed:
      return kShortListNotClosed;
    case ConversionFailure::kEmptyEntry:
      return kShortEmptyEntry;
    case ConversionFailure::kEntryTooLong:
      return kShortEntryTooLong;
  }
  return {};
}

// "host" or "host:port" of `address`, without any user name or password in it; the whole address
// when it names no host that could be reached (a raw list entry taken for a host name, say).
QString HostOf(const Text& address) {
  const QString host = TextToUrl(address).adjusted(QUrl::RemoveUserInfo).authority();
  return host.isEmpty() ? TextToQString(address) : host;
}

QString WithUndoHint(const QString& reason, bool box_lost_text) {
  // No hint for kNone's empty reason, or when the boxes kept their text.
  if (reason.isEmpty() || !box_lost_text) return reason;
  return QString::fromUtf8(kUndoHint).arg(reason);
}

}  // namespace

QString FailureReason(ConversionFailure failure, long http_status, const Text& address) {
  // Checked before the address, so kNone stays empty even when the address is empty too.
  if (failure == ConversionFailure::kNone) return {};
  // An empty address outranks every failure and status.
  if (address.empty()) return QString::fromUtf8(kEmptyAddress);
  QString reason = QString::fromUtf8(ReasonFor(failure));
  if (failure == ConversionFailure::kNoResponse) reason = reason.arg(HostOf(address));
  // A status of 0 means none arrived; a success status adds nothing to the reason.
  if (http_status == 0 || IsSuccessStatus(http_status)) return reason;
  const QString status = QString::fromUtf8(kHttpStatus).arg(http_status);
  // An error page without a list: the status is the whole story.
  if (failure == ConversionFailure::kNoList) return status;
  // For example, kBrokeOff with 500 gives the reason followed by "HTTP 500" in brackets.
  return QString::fromUtf8(kReasonAndStatus).arg(reason, status);
}

QString FailureNotice(ConversionFailure failure, long http_status, const Text& address,
                      bool box_lost_text) {
  return WithUndoHint(FailureReason(failure, http_status, address), box_lost_text);
}

QString OtherHostNotice(ConversionFailure failure, long http_status, const Text& address,
                        bool box_lost_text, const QString& host) {
  // The host follows the reason, and the undo hint then wraps the whole, so it always comes last.
  const QString reason =
      QString::fromUtf8(kOtherHost).arg(FailureReason(failure, http_status, address), host);
  return WithUndoHint(reason, box_lost_text);
}

QString ShortFailureReason(ConversionFailure failure, long http_status) {
  QString reason = ShortWordsFor(failure);
  // For example, kNoResponse with 502 becomes the short words followed by "（HTTP 502）".
  if (!reason.isEmpty() && http_status != 0 && !IsSuccessStatus(http_status)) {
    reason += QString::fromUtf8(kShortHttpStatus).arg(http_status);
  }
  return reason;
}

QString BrowserCopyNotice(long http_status, std::size_t entries, bool more) {
  // A success status means the direct fetch arrived but held no list; any other status is named as
  // a refusal.
  const QString why = IsSuccessStatus(http_status)
                          ? QString::fromUtf8(kFetchWithoutList)
                          : QString::fromUtf8(kFetchRefused).arg(http_status);
  const QString notice = QString::fromUtf8(kFromBrowser).arg(why);
  const QString listed = EntriesNotice(entries, more);
  // The entries part is joined on only for two or more entries, the case where EntriesNotice has
  // words.
  return listed.isEmpty() ? notice : QString::fromUtf8(kAndThen).arg(notice, listed);
}

QString EntriesNotice(std::size_t entries, bool more) {
  // Zero or one address needs no pointer to the full list.
  if (entries < 2) return {};
  return QString::fromUtf8(more ? kEntriesAndMore : kEntries).arg(entries);
}

}  // namespace veltrano
