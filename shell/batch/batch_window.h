// The batch window, 批量转换: every link of a page converted in one go, beside the main window.
//
// It opens from the browser's context menu (转换本页所有链接) with the page's links
// (page_links.h) and fetches nothing until 开始. The rows then fill in page order as the pages
// come in (batch_run.h), while the main window stays fully usable: a batch is not the Convert
// action and holds no input. 取消 stops the run within a second; 开始, then captioned 继续,
// converts the rows still without a result (AwaitsConversion), and a row's context menu offers
// 重试 for that row alone. Every row has a check box, ticked to begin with: copy, save and 发送到
// aria2 take the ticked rows that gave addresses, 反选 flips every tick and 取消选择无列表的
// unticks the rows whose page had no list. A double-click (or Enter) on a row puts its page
// address and result into 编辑框1 and 编辑框2 as 最近的转换 does. Page text (link texts, titles,
// addresses) is shown through Displayable.
//
// Keys as in a dialog: 开始 is the default button and has the focus when the window opens, Esc
// cancels a run and otherwise closes the window, and every other button answers Alt and its
// letter. The window belongs to the main window and closes with it.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/batch/batch_rows.h"
#include "shell/batch/page_links.h"
#include "shell/conversion/action_target.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace veltrano {

class BatchRun;

class BatchWindow : public QDialog {
  Q_OBJECT

 public:
  // The window's title and objectName.
  static constexpr const char* kTitle = "批量转换";
  static constexpr const char* kStartCaption = "开始(&S)";
  // 开始's caption once a run has left rows without a result.
  static constexpr const char* kContinueCaption = "继续(&S)";
  static constexpr const char* kCancelCaption = "取消";
  static constexpr const char* kCopyCaption = "复制全部下载地址(&C)";
  static constexpr const char* kSaveCaption = "保存为文本(&F)…";
  static constexpr const char* kAria2Caption = "全部发送到 aria2(&W)";
  static constexpr const char* kEveryEntryCaption = "包括全部条目(&E)";
  static constexpr const char* kInvertCaption = "反选(&I)";
  static constexpr const char* kUntickNoListCaption = "取消选择无列表的(&N)";
  // The entry of a row's context menu.
  static constexpr const char* kRetryCaption = "重试(&R)";
  // objectNames of the table and of the line that says how the batch went.
  static constexpr const char* kTableName = "批量转换结果";
  static constexpr const char* kStatusName = "批量转换状态";
  // The title and objectName of the file dialog 保存为文本 opens.
  static constexpr const char* kSaveDialogName = "保存为文本";
  // The text column's cells carry the rows' check boxes.
  enum Column { kTextColumn, kPageColumn, kResultColumn, kCountColumn, kColumnCount };

  // A window for the links of the page titled `page_title`, owned by `owner`, which says it reads
  // them until ShowLinks; deletes itself when closed. Batches run with target.cookies; a row's
  // pair goes to target's boxes.
  BatchWindow(const ActionTarget& target, const QString& page_title, QWidget* owner);
  ~BatchWindow() override;
  BatchWindow(const BatchWindow&) = delete;
  BatchWindow& operator=(const BatchWindow&) = delete;

  // Gives the window its rows, once; a 开始 pressed before starts the run now.
  void ShowLinks(PageLinks links);
  // Whether ShowLinks has given the rows.
  bool LinksRead() const { return links_read_; }

  // Whether 开始 has been pressed and the last row has not come in yet.
  bool Running() const;
  // Says that a second batch must wait for this one to end, and brings the window forward.
  void RefuseSecondBatch();

  // Esc: cancels a run, or closes the window when none runs.
  void reject() override;

 protected:
  // The close box ends a run as well: its rows would have nowhere to go.
  void closeEvent(QCloseEvent* event) override;
  // Enter on a row puts its pair into the boxes, instead of pressing the default button; the
  // owner's closing closes this window too.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // 开始 and 继续: converts the rows that AwaitsConversion.
  void Start();
  // 重试: converts `row` alone, unless a run is under way.
  void Retry(std::size_t row);
  void Run(std::vector<std::size_t> rows);
  void Cancel();
  void AddRow(std::size_t row, const BatchOutcome& outcome);
  // Ends the result of each of `rows` that gave an address in kSentMark when that address was
  // handed to aria2 before, as far as a record is kept.
  void MarkSent(const std::vector<std::size_t>& rows);
  void ShowProgress();
  void Finish();
  void ShowRowMenu(const QPoint& where);
  // The rows whose box is ticked, in order.
  std::vector<std::size_t> TickedRows() const;
  void Tick(const std::function<Qt::CheckState(std::size_t row, Qt::CheckState now)>& state);
  void Copy();
  void Save();
  // Sends the ticked rows' addresses (each list's every entry with 包括全部条目) to aria2 in one
  // call, each with its page as referer.
  void SendToAria2();
  void WriteFile(const QString& path);
  // The lines copy and save hand on; says why and gives nothing when no ticked row has any.
  std::string TickedLines();
  void ShowPair(int row);
  void Say(const QString& words);

  ActionTarget target_;
  std::vector<PageLink> links_;
  // One per row: what its page gave, or a kCancelled failure until it has come in.
  std::vector<BatchOutcome> outcomes_;
  // The row of each page of the run under way, in the run's order.
  std::vector<std::size_t> run_rows_;
  bool finished_ = false;
  bool links_read_ = false;
  // 开始 was pressed before the links were in.
  bool start_requested_ = false;
  // Whether the user set 包括全部条目: then a list of several no longer ticks it.
  bool every_entry_chosen_ = false;

  QTableWidget* table_;
  QProgressBar* progress_;
  QLabel* count_;
  QLabel* status_;
  QPushButton* start_;
  QPushButton* cancel_;
  QPushButton* copy_;
  QPushButton* save_;
  QPushButton* aria2_;
  QCheckBox* every_entry_;
  QPushButton* invert_;
  QPushButton* untick_no_list_;
  QTimer progress_timer_;
  // Last, so it stops before the rows its handlers fill go.
  std::unique_ptr<BatchRun> run_;
};

// A menu offers 转换本页所有链接: starts reading the links of the page target.browser shows, for
// the ConvertEveryLink that may follow.
void ReadLinksAhead(QWidget& owner, const ActionTarget& target);

// 转换本页所有链接: takes the links ReadLinksAhead read for the page target.browser shows (or reads
// them now) and opens a batch window for them, owned by `owner`, in place of an earlier one that
// has ended. While a batch runs, its window says a second one must wait, and nothing else happens.
void ConvertEveryLink(QWidget& owner, const ActionTarget& target);

}  // namespace veltrano
