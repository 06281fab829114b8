// The batch window, 批量转换: every link of a page converted in one go, beside the main window.
//
// It opens from the browser's context menu (转换本页所有链接) with the page's links
// (page_links.h) and fetches nothing until 开始. The rows then fill in page order as the pages
// come in (batch_run.h), while the main window stays fully usable: a batch is not the Convert
// action and holds no input. 取消 stops the run within a second. Once it has ended, the addresses
// can be copied or saved, one a line; a double-click (or Enter) on a row puts its page address
// and result into 编辑框1 and 编辑框2 as 最近的转换 does.
//
// Keys as in a dialog: 开始 is the default button and has the focus when the window opens, Esc
// cancels a run and otherwise closes the window, and every other button answers Alt and its
// letter. The window belongs to the main window and closes with it.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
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
  static constexpr const char* kCancelCaption = "取消";
  static constexpr const char* kCopyCaption = "复制全部下载地址(&C)";
  static constexpr const char* kSaveCaption = "保存为文本(&F)…";
  static constexpr const char* kAria2Caption = "全部发送到 aria2(&W)";
  static constexpr const char* kEveryEntryCaption = "包括全部条目(&E)";
  // objectNames of the table and of the line that says how the batch went.
  static constexpr const char* kTableName = "批量转换结果";
  static constexpr const char* kStatusName = "批量转换状态";
  // The title and objectName of the file dialog 保存为文本 opens.
  static constexpr const char* kSaveDialogName = "保存为文本";
  enum Column { kTextColumn, kPageColumn, kResultColumn, kCountColumn, kColumnCount };

  // A window for `links` of the page titled `page_title`, owned by `owner`; deletes itself when
  // closed. Batches run with target.cookies; a row's pair goes to target's boxes.
  BatchWindow(const ActionTarget& target, const QString& page_title, PageLinks links,
              QWidget* owner);
  ~BatchWindow() override;
  BatchWindow(const BatchWindow&) = delete;
  BatchWindow& operator=(const BatchWindow&) = delete;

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
  void Start();
  void Cancel();
  void AddRow(std::size_t index, const BatchOutcome& outcome);
  void ShowProgress();
  void Finish();
  void Copy();
  void Save();
  // Sends every address (each list's every entry with 包括全部条目) to aria2 in one call, each
  // with its page as referer.
  void SendToAria2();
  void WriteFile(const QString& path);
  void ShowPair(int row);
  void Say(const QString& words);

  ActionTarget target_;
  std::vector<PageLink> links_;
  // The rows that have come in, in page order.
  std::vector<BatchOutcome> outcomes_;
  std::size_t converted_ = 0;  // rows that came in other than cancelled
  bool finished_ = false;

  QTableWidget* table_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* start_;
  QPushButton* cancel_;
  QPushButton* copy_;
  QPushButton* save_;
  QPushButton* aria2_;
  QCheckBox* every_entry_;
  QTimer progress_timer_;
  // Last, so it stops before the rows its handlers fill go.
  std::unique_ptr<BatchRun> run_;
};

// 转换本页所有链接: reads the links of the page target.browser shows and opens a batch window for
// them, owned by `owner`, in place of an earlier one that has ended. While a batch runs, its
// window says a second one must wait, and nothing else happens.
void ConvertEveryLink(QWidget& owner, const ActionTarget& target);

}  // namespace veltrano
