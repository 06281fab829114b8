/*
 * Runs one check of every followed page through a BatchRun, folding each page's outcome into
 * summary_ and the store as it arrives, then reports the totals with CheckDone. A non-null run_
 * marks a check in progress, so timer ticks and user requests never overlap. The page list is
 * copied at the start, and the batch's indexes refer to that copy even if the store changes
 * meanwhile.
 */
#include "shell/follow/follow_checker.h"

#include <QDateTime>
#include <chrono>
#include <utility>

#include "shell/batch/batch_run.h"
#include "shell/conversion/failure_wording.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kNewNotice = u"关注：%1 个页面有 %2 个新条目"_s;
const QString kSentNotice = u"；已自动发送 %1 个到 aria2"_s;
const QString kFailedNotice = u"关注：%1 个页面检查失败"_s;
const QString kAlsoFailed = u"，%1 个页面检查失败"_s;

}  // namespace

QString FollowCheckNotice(const FollowCheckSummary& summary) {
  if (summary.new_entries == 0) {
    // Nothing new: empty unless pages failed, e.g. 2 failures give only the failure notice.
    return summary.failed == 0 ? QString() : kFailedNotice.arg(summary.failed);
  }
  // E.g. 3 new entries on 2 pages, 3 sent and 1 failed: the new notice, then the sent part, then
  // the failed part.
  QString notice = kNewNotice.arg(summary.pages_with_new).arg(summary.new_entries);
  if (summary.sent > 0) notice += kSentNotice.arg(summary.sent);
  if (summary.failed > 0) notice += kAlsoFailed.arg(summary.failed);
  return notice;
}

FollowChecker::FollowChecker(FollowedPages& pages, FetchFor fetch_for, SendHandler send,
                             QObject* parent)
    : QObject(parent), pages_(pages), fetch_for_(std::move(fetch_for)), send_(std::move(send)) {
  connect(&timer_, &QTimer::timeout, this, &FollowChecker::CheckAll);
}

FollowChecker::~FollowChecker() = default;

void FollowChecker::SetInterval(int hours) {
  // Stopping first restarts the count from now; 0 or a negative value leaves the timer off.
  timer_.stop();
  if (hours <= 0) return;
  timer_.start(std::chrono::hours(hours));
}

void FollowChecker::CheckAll() {
  if (run_ != nullptr) return;
  const std::vector<FollowedPage> pages = pages_.Pages();
  if (pages.empty()) return;
  summary_ = {};
  summary_.pages = pages.size();
  std::vector<Text> addresses;
  for (const FollowedPage& page : pages) addresses.push_back(page.address);
  run_ = std::make_unique<BatchRun>(
      std::move(addresses), fetch_for_(),
      [this, pages](std::size_t index, const BatchOutcome& outcome) {
        const FollowedPage& page = pages[index];
        // A cancelled fetch changes no count, writes nothing and emits nothing.
        if (outcome.failure == ConversionFailure::kCancelled) return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!outcome.ok()) {
          ++summary_.failed;
          pages_.RecordFailure(
              page.id, FailureReason(outcome.failure, outcome.http_status, page.address), now);
          emit PageChecked(page.id);
          return;
        }
        // A page unfollowed meanwhile records nothing and reports nothing.
        const std::optional<std::vector<Text>> found =
            pages_.RecordCheck(page.id, outcome.addresses, now);
        if (!found) return;
        if (!found->empty()) {
          ++summary_.pages_with_new;
          summary_.new_entries += found->size();
          // Read again from the store, so an auto-download switch changed during the check counts;
          // with no send handler nothing is sent.
          const std::optional<FollowedPage> now_page = pages_.Page(page.id);
          if (now_page && now_page->auto_download && send_) {
            summary_.sent += send_({{page.address, *found}});
          }
        }
        emit PageChecked(page.id);
      },
      [this] {
        // Deferred: the run calls this from its own handler, so it must not be deleted here.
        QTimer::singleShot(0, this, [this] {
          // run_ is cleared before CheckDone, so a handler of that signal can start the next check
          // at once.
          run_.reset();
          emit CheckDone(summary_);
        });
      },
      nullptr);
}

}  // namespace veltrano
