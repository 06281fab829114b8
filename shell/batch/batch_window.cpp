/*
 * A non-modal dialog that lists a page's links, converts them in the background and hands the
 * ticked results on to the clipboard, a text file or aria2. ConvertEveryLink opens it and asks the
 * owner's PageLinksAhead for the links, which arrive in ShowLinks. ShowLinks fills the table and
 * sizes outcomes_ to match links_, so one index names a link, its outcome and its table row. Start
 * and Retry go through Run, which makes a BatchRun; each row it returns comes back through AddRow,
 * and Finish re-enables the result controls. Only one run exists at a time, and Running() guards
 * every entry point.
 */
#include "shell/batch/batch_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <numeric>
#include <utility>

#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/aria2_request.h"
#include "shell/batch/batch_run.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/browser/html_viewer.h"
#include "shell/controls/close_with_owner.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/row_table.h"
#include "shell/controls/visible_controls.h"
#include "shell/conversion/actions.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kCountLine = u"共 %1 个链接"_s;
const QString kMoreLinks = u"（本页还有更多链接，只取前 %1 个）"_s;
const QString kProgressFormat = u"%v / %m"_s;
// The order of these headers has to match the column indices the cells are later set at, because
// the table takes them as a plain list.
const QString kHeaders[BatchWindow::kColumnCount] = {u"链接文字"_s, u"页面地址"_s, u"下载地址"_s,
                                                     u"条目数"_s};
const QString kNoLinks = u"本页没有可转换的链接。"_s;
const QString kReadingLinks = u"正在读取本页的链接…"_s;
const QString kCancelling = u"正在取消…"_s;
const QString kDone = u"完成：%1 个页面中 %2 个有下载地址。"_s;
const QString kCancelledDone = u"已取消：转换了 %1 个页面，其中 %2 个有下载地址。"_s;
const QString kBusy = u"一批转换正在进行：请等它结束，或先取消它。"_s;
const QString kCopied = u"已复制 %1 个下载地址。"_s;
const QString kSent = u"已发送 %1 个到 aria2"_s;
const QString kNoneTicked = u"勾选的行没有下载地址。"_s;
const QString kRedirected = u"%1（转到 %2）"_s;
const QString kSaved = u"已保存 %1 个下载地址到 %2"_s;
const QString kNotSaved = u"没有保存：%1"_s;
const QString kSaveFilter = u"文本文件 (*.txt);;所有文件 (*)"_s;
const QString kSaveFileName = u"下载地址.txt"_s;
constexpr QSize kWindowSize{960, 560};
constexpr int kTextColumnWidth = 200;
constexpr int kPageColumnWidth = 320;
constexpr int kCountColumnWidth = 60;
// The progress bar is updated at most once per 50 ms, however many rows arrive in that time.
constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr int kRowPadding = 6;  // pixels above and below a row's text, together

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(Displayable(text), parent);
  // A page's title is the page's to choose: shown as text, never as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The owner's one reader of links ahead, made at its first use.
PageLinksAhead& LinksAheadOf(QWidget& owner) {
  // Only direct children are searched, so a reader owned by some deeper widget is not reused. When
  // none is found, a new one is parented to `owner`, which owns it and finds it on the next call.
  auto* ahead = owner.findChild<PageLinksAhead*>(QString(), Qt::FindDirectChildrenOnly);
  return ahead != nullptr ? *ahead : *new PageLinksAhead(&owner);
}

// AddressLines ends each line with "\n", so this count equals the number of addresses written.
qsizetype LineCount(const std::string& lines) {
  return std::count(lines.begin(), lines.end(), '\n');
}

}  // namespace

// The window deletes itself when closed. Its result controls stay disabled until a run finishes,
// and Start stays the default button until a run begins.
BatchWindow::BatchWindow(const ActionTarget& target, const QString& page_title, QWidget* owner)
    : QDialog(owner), target_(target) {
  setObjectName(QString::fromUtf8(kTitle));
  setWindowTitle(QString::fromUtf8(kTitle));
  // Deletion on close is why ConvertEveryLink's links callback holds a QPointer rather than a raw
  // pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  resize(kWindowSize);

  table_ = NewRowTable(kTableName, QStringList(std::begin(kHeaders), std::end(kHeaders)), this);
  // The default row height is one line of text plus kRowPadding, so rows stay compact.
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
  table_->setColumnWidth(kTextColumn, kTextColumnWidth);
  table_->setColumnWidth(kPageColumn, kPageColumnWidth);
  table_->setColumnWidth(kCountColumn, kCountColumnWidth);
  table_->horizontalHeader()->setSectionResizeMode(kResultColumn, QHeaderView::Stretch);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QWidget::customContextMenuRequested, this, &BatchWindow::ShowRowMenu);
  // The filter lets Enter on a table row open that row's pair, instead of falling through to the
  // dialog's default button.
  table_->installEventFilter(this);
  CloseWithOwner(*this);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row) { ShowPair(row); });

  progress_ = new QProgressBar(this);
  progress_->setFormat(kProgressFormat);
  progress_->setVisible(false);
  progress_timer_.setSingleShot(true);
  progress_timer_.setInterval(kProgressInterval);
  connect(&progress_timer_, &QTimer::timeout, this, &BatchWindow::ShowProgress);
  status_ = PlainLabel(kReadingLinks, this);
  status_->setObjectName(QString::fromUtf8(kStatusName));
  count_ = PlainLabel(QString(), this);

  start_ = new QPushButton(QString::fromUtf8(kStartCaption), this);
  start_->setDefault(true);
  cancel_ = new QPushButton(QString::fromUtf8(kCancelCaption), this);
  cancel_->setEnabled(false);
  copy_ = new QPushButton(QString::fromUtf8(kCopyCaption), this);
  save_ = new QPushButton(QString::fromUtf8(kSaveCaption), this);
  aria2_ = new QPushButton(QString::fromUtf8(kAria2Caption), this);
  every_entry_ = new QCheckBox(QString::fromUtf8(kEveryEntryCaption), this);
  invert_ = new QPushButton(QString::fromUtf8(kInvertCaption), this);
  untick_no_list_ = new QPushButton(QString::fromUtf8(kUntickNoListCaption), this);
  for (QWidget* result_control :
       std::initializer_list<QWidget*>{copy_, save_, aria2_, every_entry_, untick_no_list_}) {
    result_control->setEnabled(false);
  }
  invert_->setEnabled(false);
  // clicked, unlike toggled, comes only from the user (a click or Alt+E), not from setChecked.
  connect(every_entry_, &QCheckBox::clicked, this, [this] { every_entry_chosen_ = true; });
  // Inverting flips every row's tick, including rows that have no result yet.
  connect(invert_, &QPushButton::clicked, this, [this] {
    Tick([](std::size_t, Qt::CheckState now) {
      return now == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    });
  });
  connect(untick_no_list_, &QPushButton::clicked, this, [this] {
    // outcomes_ always has one entry per row of links_, so `row` is in range. Rows that had a list
    // keep their current tick.
    Tick([this](std::size_t row, Qt::CheckState now) {
      return HadNoList(outcomes_[row]) ? Qt::Unchecked : now;
    });
  });
  connect(start_, &QPushButton::clicked, this, &BatchWindow::Start);
  connect(cancel_, &QPushButton::clicked, this, &BatchWindow::Cancel);
  connect(copy_, &QPushButton::clicked, this, &BatchWindow::Copy);
  connect(save_, &QPushButton::clicked, this, &BatchWindow::Save);
  connect(aria2_, &QPushButton::clicked, this, &BatchWindow::SendToAria2);
  // Whatever sent them (this window, the menus), the rows aria2 took are marked as they are taken.
  connect(&target_.aria2, &Aria2Downloads::Accepted, this, [this] {
    // Every row is passed on, because MarkSent skips the failed rows itself and asks about the
    // rest in a single call.
    std::vector<std::size_t> rows(outcomes_.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    MarkSent(rows);
  });

  auto* ticks = new QHBoxLayout;
  ticks->addWidget(invert_);
  ticks->addWidget(untick_no_list_);
  ticks->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(every_entry_);
  buttons->addWidget(copy_);
  buttons->addWidget(save_);
  buttons->addWidget(aria2_);
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PlainLabel(page_title, this));
  layout->addWidget(count_);
  layout->addWidget(table_);
  layout->addLayout(ticks);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  // Enter starts: the focus begins on the default button.
  setFocusProxy(start_);
  start_->setFocus();
}

BatchWindow::~BatchWindow() = default;

void BatchWindow::ShowLinks(PageLinks links) {
  // Only the first delivery of links counts; any later delivery is ignored.
  if (links_read_) return;
  links_read_ = true;
  links_ = std::move(links.links);
  QString count = kCountLine.arg(links_.size());
  // `more` means the page held more than kMaxBatchLinks links and the rest were left out.
  if (links.more) count += kMoreLinks.arg(kMaxBatchLinks);
  count_->setText(count);
  table_->setRowCount(static_cast<int>(links_.size()));
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const int row = static_cast<int>(i);
    QTableWidgetItem* text = NewRowCell(links_[i].text);
    text->setFlags(text->flags() | Qt::ItemIsUserCheckable);
    text->setCheckState(Qt::Checked);
    table_->setItem(row, kTextColumn, text);
    table_->setItem(row, kPageColumn, NewRowCell(TextToQString(links_[i].address)));
  }
  // Each row starts as a kCancelled failure. AwaitsConversion therefore picks it up on Start, and
  // ShowProgress does not count it as converted.
  BatchOutcome not_yet;
  not_yet.failure = ConversionFailure::kCancelled;
  outcomes_.assign(links_.size(), not_yet);
  progress_->setRange(0, static_cast<int>(links_.size()));
  progress_->setValue(0);
  // An empty range would show as a busy bar.
  progress_->setVisible(!links_.empty());
  invert_->setEnabled(!links_.empty());
  // With no links there is nothing to run, so a pending Start is dropped and both run buttons are
  // disabled.
  if (links_.empty()) {
    start_requested_ = false;
    start_->setEnabled(false);
    cancel_->setEnabled(false);
    Say(kNoLinks);
    return;
  }
  Say({});
  // The flag is cleared before Start is called, because Run refuses to start while Running(), and
  // Running() still reads start_requested_.
  if (std::exchange(start_requested_, false)) Start();
}

// Running() is true from an early Start until the run's done handler sets finished_, even after a
// cancel has been asked for.
bool BatchWindow::Running() const { return start_requested_ || (run_ != nullptr && !finished_); }

void BatchWindow::RefuseSecondBatch() {
  Say(kBusy);
  raise();
  activateWindow();
}

// Esc while a run is going only cancels it; the window closes on Esc only once nothing is running.
void BatchWindow::reject() {
  if (Running()) {
    Cancel();
    return;
  }
  QDialog::reject();
}

void BatchWindow::closeEvent(QCloseEvent* event) {
  // Closing deletes the window, and with it run_, whose destructor waits for the thread.
  // Cancelling first keeps that wait short.
  if (run_ != nullptr) run_->Cancel();
  event->accept();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter is only taken over when a row is current; otherwise it goes on to the dialog.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentRow() >= 0) {
      ShowPair(table_->currentRow());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void BatchWindow::Start() {
  if (!links_read_) {
    // 开始 before the links are in: the run starts as they come.
    start_requested_ = true;
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    cancel_->setFocus();
    return;
  }
  // Only rows still waiting are run. For example, if 4 of 10 rows were converted before a cancel,
  // Continue runs the other 6.
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < outcomes_.size(); ++row) {
    if (AwaitsConversion(outcomes_[row])) rows.push_back(row);
  }
  Run(std::move(rows));
}

void BatchWindow::Retry(std::size_t row) {
  // A retry converts the row again whatever its last outcome was; Run ignores the request while
  // another run is going.
  if (row < links_.size()) Run({row});
}

// run_rows_ maps the run's indices back to table rows. With rows {2, 5}, the run's index 1 stands
// for table row 5.
void BatchWindow::Run(std::vector<std::size_t> rows) {
  if (Running() || rows.empty()) return;
  std::vector<Text> addresses;
  addresses.reserve(rows.size());
  for (const std::size_t row : rows) addresses.push_back(links_[row].address);
  run_rows_ = std::move(rows);
  finished_ = false;
  start_->setEnabled(false);
  cancel_->setEnabled(true);
  for (QWidget* result_control :
       std::initializer_list<QWidget*>{copy_, save_, aria2_, every_entry_, untick_no_list_}) {
    result_control->setEnabled(false);
  }
  Say({});
  // The default button is gone: Esc, Alt+C and the rest stay with the window.
  cancel_->setFocus();
  // The run before has ended; its thread is joined before the next one starts.
  run_.reset();
  // There is no Qt parent: run_ alone owns the run, so reset() and the window's destruction are
  // what end it.
  run_ = std::make_unique<BatchRun>(
      std::move(addresses), BatchFetchFor(target_),
      [this](std::size_t index, const BatchOutcome& outcome) {
        // The handlers are only called while run_ lives, and run_rows_ is replaced only after the
        // old run is reset, so the index refers to this run's rows.
        if (index < run_rows_.size()) AddRow(run_rows_[index], outcome);
      },
      [this] { Finish(); }, nullptr);
}

void BatchWindow::Cancel() {
  // Cancel before the links arrived only withdraws the pending Start and gives the focus back to
  // Start.
  if (start_requested_) {
    start_requested_ = false;
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    start_->setFocus();
    return;
  }
  if (!Running()) return;
  run_->Cancel();
  // The run keeps handing back rows, as kCancelled failures, until Finish, so the status reads as
  // cancelling until then.
  cancel_->setEnabled(false);
  Say(kCancelling);
}

// The page cell is rewritten to show the host a redirect ended on. The result cell gets either the
// address or the short failure reason, and failures are greyed out.
void BatchWindow::AddRow(std::size_t row, const BatchOutcome& outcome) {
  outcomes_[row] = outcome;
  const int r = static_cast<int>(row);
  const QString page = TextToQString(links_[row].address);
  const QString moved_to = RedirectedHost(outcome, links_[row].address);
  table_->setItem(r, kPageColumn,
                  NewRowCell(moved_to.isEmpty() ? page : kRedirected.arg(page, moved_to)));
  QTableWidgetItem* result =
      outcome.ok() ? NewRowCell(TextToQString(outcome.address))
                   : NewRowCell(ReasonOf(outcome), QString::fromStdString(outcome.reason_detail));
  if (!outcome.ok()) result->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  table_->setItem(r, kResultColumn, result);
  // This must come after the result cell is set, because MarkSent rewrites that cell's text and
  // skips rows that have no cell yet.
  MarkSent({row});
  table_->setItem(r, kCountColumn, NewRowCell(EntryCountOf(outcome)));
  // A list of several entries is easily sent short: the box is ticked unless the user chose.
  if (outcome.entry_count > 1 && !every_entry_chosen_) every_entry_->setChecked(true);
  // A cancelled row does not change the converted count, so it schedules no progress update.
  if (outcome.failure == ConversionFailure::kCancelled) return;
  // The bar repaints itself at once on every change: rows that come in quick succession would
  // spend more time on that than on their fetches. It follows at most every kProgressInterval.
  if (!progress_timer_.isActive()) progress_timer_.start();
}

void BatchWindow::MarkSent(const std::vector<std::size_t>& rows) {
  // Without a `sent` query, no row is marked. The query gets each ok row's first address in
  // aria2's form, all in one call.
  if (!target_.sent) return;
  std::vector<QString> addresses;
  for (const std::size_t row : rows) {
    if (outcomes_[row].ok()) addresses.push_back(Aria2Address(outcomes_[row].address));
  }
  if (addresses.empty()) return;
  const QSet<QString> sent = target_.sent(addresses);
  for (const std::size_t row : rows) {
    QTableWidgetItem* result = table_->item(static_cast<int>(row), kResultColumn);
    if (!outcomes_[row].ok() || result == nullptr) continue;
    const QString shown = Displayable(TextToQString(outcomes_[row].address));
    const bool marked = sent.contains(Aria2Address(outcomes_[row].address));
    result->setText(marked ? shown + QString::fromUtf8(kSentMark) : shown);
  }
}

// The count covers the rows of every earlier run, not just this one. After 4 of 10 rows and a
// Continue, the bar starts at 4.
void BatchWindow::ShowProgress() {
  progress_->setValue(static_cast<int>(
      std::count_if(outcomes_.begin(), outcomes_.end(), [](const BatchOutcome& outcome) {
        return outcome.failure != ConversionFailure::kCancelled;
      })));
}

void BatchWindow::Finish() {
  finished_ = true;
  progress_timer_.stop();
  // The bar is brought up to date before its value is used in the status line below.
  ShowProgress();
  cancel_->setEnabled(false);
  for (QWidget* result_control :
       std::initializer_list<QWidget*>{copy_, save_, aria2_, every_entry_, untick_no_list_}) {
    result_control->setEnabled(true);
  }
  const auto found = static_cast<qsizetype>(std::count_if(
      outcomes_.begin(), outcomes_.end(), [](const BatchOutcome& o) { return o.ok(); }));
  // The first number counts all pages converted so far; the second counts those that gave an
  // address.
  Say((run_->Cancelled() ? kCancelledDone : kDone).arg(progress_->value()).arg(found));
  // While any row still waits, the button reads as Continue and stays enabled.
  const bool rest = std::any_of(outcomes_.begin(), outcomes_.end(), AwaitsConversion);
  start_->setText(QString::fromUtf8(rest ? kContinueCaption : kStartCaption));
  start_->setEnabled(rest);
  copy_->setFocus();
}

void BatchWindow::ShowRowMenu(const QPoint& where) {
  const QModelIndex at = table_->indexAt(where);
  // The menu key asks at no row in particular: it is for the current one.
  const int row = at.isValid() ? at.row() : table_->currentRow();
  if (row < 0) return;
  // The menu deletes itself when closed, so each right-click makes a fresh one.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* retry = menu->addAction(QString::fromUtf8(kRetryCaption));
  // A retry is refused while a run goes, because only one BatchRun may exist at a time.
  retry->setEnabled(!Running());
  connect(retry, &QAction::triggered, this, [this, row] { Retry(static_cast<std::size_t>(row)); });
  menu->popup(table_->viewport()->mapToGlobal(where));
}

// The tick sits on the text column's cell; a row without that cell counts as unticked.
std::vector<std::size_t> BatchWindow::TickedRows() const {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < links_.size(); ++row) {
    const QTableWidgetItem* box = table_->item(static_cast<int>(row), kTextColumn);
    if (box != nullptr && box->checkState() == Qt::Checked) rows.push_back(row);
  }
  return rows;
}

void BatchWindow::Tick(
    const std::function<Qt::CheckState(std::size_t row, Qt::CheckState now)>& state) {
  for (std::size_t row = 0; row < links_.size(); ++row) {
    QTableWidgetItem* box = table_->item(static_cast<int>(row), kTextColumn);
    if (box != nullptr) box->setCheckState(state(row, box->checkState()));
  }
}

// Copy, Save and WriteFile all share this check; an empty result also sets the status message.
std::string BatchWindow::TickedLines() {
  std::string lines = AddressLines(outcomes_, TickedRows(), every_entry_->isChecked());
  if (lines.empty()) Say(kNoneTicked);
  return lines;
}

void BatchWindow::Copy() {
  const std::string lines = TickedLines();
  // Nothing to copy leaves the clipboard as it was.
  if (lines.empty()) return;
  // Pure ASCII: every program reads back exactly these bytes.
  QGuiApplication::clipboard()->setText(QString::fromLatin1(lines));
  Say(kCopied.arg(LineCount(lines)));
}

void BatchWindow::SendToAria2() {
  std::vector<Aria2Item> items;
  ForEachAddress(outcomes_, TickedRows(), every_entry_->isChecked(),
                 [&](std::size_t row, const Text& address) {
                   // Addresses aria2 cannot take are skipped. Each item pairs the address with the
                   // page it came from.
                   if (CanHandToAria2(address)) items.push_back({address, links_[row].address});
                 });
  if (items.empty()) {
    Say(kNoneTicked);
    return;
  }
  // aria2's own refusal, which comes later, is said by the aria2 room's message.
  target_.aria2.Send(items);
  Say(kSent.arg(items.size()));
}

void BatchWindow::Save() {
  // Nothing to save opens no dialog.
  if (TickedLines().empty()) return;
  auto* dialog =
      new QFileDialog(this, QString::fromUtf8(kSaveDialogName), QDir::homePath(), kSaveFilter);
  dialog->setObjectName(QString::fromUtf8(kSaveDialogName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(kSaveFileName);
  // open() does not block, so the ticks may change while the dialog is up. WriteFile therefore
  // reads them again when the file is chosen.
  connect(dialog, &QFileDialog::fileSelected, this, &BatchWindow::WriteFile);
  dialog->open();
}

// If the ticks no longer give any address when the file is chosen, nothing is written and only the
// status message is set.
void BatchWindow::WriteFile(const QString& path) {
  const std::string lines = TickedLines();
  if (lines.empty()) return;
  QSaveFile file(path);
  // A failed write must not read as saved: QSaveFile replaces the file only once all is written.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(lines.data(), static_cast<qint64>(lines.size())) !=
          static_cast<qint64>(lines.size()) ||
      !file.commit()) {
    Say(kNotSaved.arg(file.errorString()));
    return;
  }
  Say(kSaved.arg(LineCount(lines)).arg(QDir::toNativeSeparators(path)));
}

void BatchWindow::ShowPair(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= links_.size()) return;
  const std::size_t i = static_cast<std::size_t>(row);
  // The row's address is passed as it is, and it is empty for a row that failed or was never
  // converted.
  ShowConversionPair(target_, links_[i].address, outcomes_[i].address);
}

void BatchWindow::Say(const QString& words) { status_->setText(words); }

void ReadLinksAhead(QWidget& owner, const ActionTarget& target) {
  // This uses the owner's single reader, the same one whose Take hands the links to a BatchWindow.
  LinksAheadOf(owner).Read(*target.browser.page());
}

void ConvertEveryLink(QWidget& owner, const ActionTarget& target) {
  // A second batch is refused while any window of this owner is running. Windows that have ended
  // are closed, and so deleted, before the new one opens.
  const QList<BatchWindow*> windows = owner.findChildren<BatchWindow*>(Qt::FindDirectChildrenOnly);
  for (BatchWindow* window : windows) {
    if (window->Running()) {
      window->RefuseSecondBatch();
      return;
    }
  }
  // An untitled page is named in the window by its address.
  const QString title = target.browser.title().isEmpty() ? target.browser.url().toDisplayString()
                                                         : target.browser.title();
  for (BatchWindow* ended : windows) ended->close();
  // The window opens while the links are read, which takes the engine a round trip.
  auto* window = new BatchWindow(target, title, &owner);
  window->show();
  window->activateWindow();
  LinksAheadOf(owner).Take(*target.browser.page(),
                           [window = QPointer<BatchWindow>(window)](PageLinks links) {
                             if (window != nullptr) window->ShowLinks(std::move(links));
                           });
}

}  // namespace veltrano
