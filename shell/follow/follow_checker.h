// FollowChecker: checks every followed page for new entries, as the batch converts pages
// (BatchRun: every entry, kBatchJobs at a time, the browser's cookies), and writes each page's
// outcome to the store as it comes in, in a transaction of its own: a failure keeps the page's
// entries and records why, in Chinese. Pages switched to 自动下载新的 have their new entries
// handed to the send handler after their check.
//
// It checks when asked (检查更新), and every `follow/interval_hours` while the window runs. One
// check at a time; asking during one does nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "shell/store/followed_pages.h"
#include "text/text.h"

namespace veltrano {

class BatchRun;
struct BatchFetch;

// New entries of one followed page, to hand to aria2 with the page as referer.
struct PageNews {
  Text page;
  std::vector<Text> entries;
};

// How a check went, for the notice.
struct FollowCheckSummary {
  std::size_t pages = 0;           // pages checked
  std::size_t failed = 0;          // of them, failed
  std::size_t new_entries = 0;     // entries found new
  std::size_t pages_with_new = 0;  // pages that had some
  std::size_t sent = 0;            // new entries of 自动下载新的 pages handed on
};

// The notice after a check, e.g. "关注：2 个页面有 3 个新条目；已自动发送 3 个到 aria2". Empty when
// nothing is new and nothing failed.
QString FollowCheckNotice(const FollowCheckSummary& summary);

class FollowChecker : public QObject {
  Q_OBJECT

 public:
  // Hands news on and returns how many entries went.
  using SendHandler = std::function<std::size_t(const std::vector<PageNews>& news)>;

  // What each check's pages are fetched with, asked at every check so a changed setting counts.
  using FetchFor = std::function<BatchFetch()>;

  // `pages` must outlive the checker.
  FollowChecker(FollowedPages& pages, FetchFor fetch_for, SendHandler send, QObject* parent);
  ~FollowChecker() override;

  // Checks every followed page now, unless a check runs.
  void CheckAll();
  bool Running() const { return run_ != nullptr; }
  // Checks every `hours` from now on; 0 stops the timer.
  void SetInterval(int hours);

 signals:
  // A page's outcome is in the store.
  void PageChecked(qint64 id);
  // The check has ended.
  void CheckDone(const FollowCheckSummary& summary);

 private:
  FollowedPages& pages_;
  FetchFor fetch_for_;
  SendHandler send_;
  QTimer timer_;
  FollowCheckSummary summary_;
  std::unique_ptr<BatchRun> run_;
};

}  // namespace veltrano
