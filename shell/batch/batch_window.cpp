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
#include <utility>

#include "shell/batch/batch_run.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/browser/html_viewer.h"
#include "shell/controls/text_conversion.h"
#include "shell/conversion/actions.h"
#include "shell/aria2/aria2_downloads.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kCountLine = u"共 %1 个链接"_s;
const QString kMoreLinks = u"（本页还有更多链接，只取前 %1 个）"_s;
const QString kProgressFormat = u"%v / %m"_s;
const QString kHeaders[BatchWindow::kColumnCount] = {u"链接文字"_s, u"页面地址"_s, u"下载地址"_s,
                                                     u"条目数"_s};
const QString kNoLinks = u"本页没有可转换的链接。"_s;
const QString kCancelling = u"正在取消…"_s;
const QString kDone = u"完成：%1 个页面中 %2 个有下载地址。"_s;
const QString kCancelledDone = u"已取消：转换了 %1 个页面，其中 %2 个有下载地址。"_s;
const QString kBusy = u"一批转换正在进行：请等它结束，或先取消它。"_s;
const QString kCopied = u"已复制 %1 个下载地址。"_s;
const QString kSaved = u"已保存 %1 个下载地址到 %2"_s;
const QString kNotSaved = u"没有保存：%1"_s;
const QString kSaveFilter = u"文本文件 (*.txt);;所有文件 (*)"_s;
const QString kSaveFileName = u"下载地址.txt"_s;
constexpr QSize kWindowSize{960, 560};
constexpr int kTextColumnWidth = 200;
constexpr int kPageColumnWidth = 320;
constexpr int kCountColumnWidth = 60;
constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr int kRowPadding = 6;  // pixels above and below a row's text, together

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // A page's title is the page's to choose: shown as text, never as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

qsizetype LineCount(const std::string& lines) {
  return std::count(lines.begin(), lines.end(), '\n');
}

}  // namespace

BatchWindow::BatchWindow(const ActionTarget& target, const QString& page_title, PageLinks links,
                         QWidget* owner)
    : QDialog(owner), target_(target), links_(std::move(links.links)) {
  setObjectName(QString::fromUtf8(kTitle));
  setWindowTitle(QString::fromUtf8(kTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  resize(kWindowSize);

  QString count = kCountLine.arg(links_.size());
  if (links.more) count += kMoreLinks.arg(kMaxBatchLinks);

  table_ = new QTableWidget(static_cast<int>(links_.size()), kColumnCount, this);
  table_->setObjectName(QString::fromUtf8(kTableName));
  table_->setHorizontalHeaderLabels(QStringList(std::begin(kHeaders), std::end(kHeaders)));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
  table_->setColumnWidth(kTextColumn, kTextColumnWidth);
  table_->setColumnWidth(kPageColumn, kPageColumnWidth);
  table_->setColumnWidth(kCountColumn, kCountColumnWidth);
  table_->horizontalHeader()->setSectionResizeMode(kResultColumn, QHeaderView::Stretch);
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const int row = static_cast<int>(i);
    table_->setItem(row, kTextColumn, Cell(links_[i].text));
    table_->setItem(row, kPageColumn, Cell(TextToQString(links_[i].address)));
  }
  table_->installEventFilter(this);
  // A dialog stays open when its owner closes; this one belongs to the main window's session.
  owner->installEventFilter(this);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row) { ShowPair(row); });

  progress_ = new QProgressBar(this);
  progress_->setRange(0, static_cast<int>(links_.size()));
  progress_->setValue(0);
  progress_->setFormat(kProgressFormat);
  progress_timer_.setSingleShot(true);
  progress_timer_.setInterval(kProgressInterval);
  connect(&progress_timer_, &QTimer::timeout, this, &BatchWindow::ShowProgress);
  // An empty range would show as a busy bar.
  progress_->setVisible(!links_.empty());
  status_ = PlainLabel(links_.empty() ? kNoLinks : QString(), this);
  status_->setObjectName(QString::fromUtf8(kStatusName));

  start_ = new QPushButton(QString::fromUtf8(kStartCaption), this);
  start_->setDefault(true);
  start_->setEnabled(!links_.empty());
  cancel_ = new QPushButton(QString::fromUtf8(kCancelCaption), this);
  cancel_->setEnabled(false);
  copy_ = new QPushButton(QString::fromUtf8(kCopyCaption), this);
  save_ = new QPushButton(QString::fromUtf8(kSaveCaption), this);
  aria2_ = new QPushButton(QString::fromUtf8(kAria2Caption), this);
  every_entry_ = new QCheckBox(QString::fromUtf8(kEveryEntryCaption), this);
  for (QWidget* result_control :
       std::initializer_list<QWidget*>{copy_, save_, aria2_, every_entry_}) {
    result_control->setEnabled(false);
  }
  connect(start_, &QPushButton::clicked, this, &BatchWindow::Start);
  connect(cancel_, &QPushButton::clicked, this, &BatchWindow::Cancel);
  connect(copy_, &QPushButton::clicked, this, &BatchWindow::Copy);
  connect(save_, &QPushButton::clicked, this, &BatchWindow::Save);
  connect(aria2_, &QPushButton::clicked, this, &BatchWindow::SendToAria2);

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
  layout->addWidget(PlainLabel(count, this));
  layout->addWidget(table_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  // Enter starts: the focus begins on the default button.
  setFocusProxy(start_);
  start_->setFocus();
}

BatchWindow::~BatchWindow() = default;

bool BatchWindow::Running() const { return run_ != nullptr && !finished_; }

void BatchWindow::RefuseSecondBatch() {
  Say(kBusy);
  raise();
  activateWindow();
}

void BatchWindow::reject() {
  if (Running()) {
    Cancel();
    return;
  }
  QDialog::reject();
}

void BatchWindow::closeEvent(QCloseEvent* event) {
  if (run_ != nullptr) run_->Cancel();
  event->accept();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Close) {
    close();
    return false;
  }
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentRow() >= 0) {
      ShowPair(table_->currentRow());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void BatchWindow::Start() {
  if (run_ != nullptr || links_.empty()) return;
  std::vector<Text> addresses;
  addresses.reserve(links_.size());
  for (const PageLink& link : links_) addresses.push_back(link.address);
  start_->setEnabled(false);
  cancel_->setEnabled(true);
  // The default button is gone: Esc, Alt+C and the rest stay with the window.
  cancel_->setFocus();
  run_ = std::make_unique<BatchRun>(
      std::move(addresses), target_.cookies.CookieLines(),
      [this](std::size_t index, const BatchOutcome& outcome) { AddRow(index, outcome); },
      [this] { Finish(); }, nullptr);
}

void BatchWindow::Cancel() {
  if (!Running()) return;
  run_->Cancel();
  cancel_->setEnabled(false);
  Say(kCancelling);
}

void BatchWindow::AddRow(std::size_t index, const BatchOutcome& outcome) {
  outcomes_.push_back(outcome);
  const int row = static_cast<int>(index);
  QTableWidgetItem* result =
      Cell(outcome.ok() ? TextToQString(outcome.address) : ReasonOf(outcome));
  if (!outcome.ok()) {
    result->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    result->setToolTip(QString::fromStdString(outcome.reason_detail));
  }
  table_->setItem(row, kResultColumn, result);
  table_->setItem(row, kCountColumn, Cell(EntryCountOf(outcome)));
  if (outcome.failure == ConversionFailure::kCancelled) return;
  ++converted_;
  // The bar repaints itself at once on every change: rows that come in quick succession would
  // spend more time on that than on their fetches. It follows at most every kProgressInterval.
  if (!progress_timer_.isActive()) progress_timer_.start();
}

void BatchWindow::ShowProgress() { progress_->setValue(static_cast<int>(converted_)); }

void BatchWindow::Finish() {
  finished_ = true;
  progress_timer_.stop();
  ShowProgress();
  cancel_->setEnabled(false);
  for (QWidget* result_control :
       std::initializer_list<QWidget*>{copy_, save_, aria2_, every_entry_}) {
    result_control->setEnabled(true);
  }
  const auto found = static_cast<qsizetype>(std::count_if(
      outcomes_.begin(), outcomes_.end(), [](const BatchOutcome& o) { return o.ok(); }));
  Say((run_->Cancelled() ? kCancelledDone : kDone).arg(converted_).arg(found));
  copy_->setFocus();
}

void BatchWindow::Copy() {
  const std::string lines = AddressLines(outcomes_, every_entry_->isChecked());
  // Pure ASCII: every program reads back exactly these bytes.
  QGuiApplication::clipboard()->setText(QString::fromLatin1(lines));
  Say(kCopied.arg(LineCount(lines)));
}

void BatchWindow::SendToAria2() {
  std::vector<Aria2Item> items;
  ForEachAddress(outcomes_, every_entry_->isChecked(), [&](std::size_t row, const Text& address) {
    items.push_back({address, links_[row].address});
  });
  target_.aria2.Send(items);
}

void BatchWindow::Save() {
  auto* dialog =
      new QFileDialog(this, QString::fromUtf8(kSaveDialogName), QDir::homePath(), kSaveFilter);
  dialog->setObjectName(QString::fromUtf8(kSaveDialogName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(kSaveFileName);
  connect(dialog, &QFileDialog::fileSelected, this, &BatchWindow::WriteFile);
  dialog->open();
}

void BatchWindow::WriteFile(const QString& path) {
  const std::string lines = AddressLines(outcomes_, every_entry_->isChecked());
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
  ShowConversionPair(target_, links_[i].address,
                     i < outcomes_.size() ? outcomes_[i].address : Text());
}

void BatchWindow::Say(const QString& words) { status_->setText(words); }

void ConvertEveryLink(QWidget& owner, const ActionTarget& target) {
  const auto running = [&owner]() -> BatchWindow* {
    for (BatchWindow* window : owner.findChildren<BatchWindow*>(Qt::FindDirectChildrenOnly)) {
      if (window->Running()) return window;
    }
    return nullptr;
  };
  if (BatchWindow* busy = running()) {
    busy->RefuseSecondBatch();
    return;
  }
  const QString title = target.browser.title().isEmpty() ? target.browser.url().toDisplayString()
                                                         : target.browser.title();
  CollectPageLinks(
      *target.browser.page(), &owner, [&owner, target, title, running](PageLinks links) {
        // A batch may have started while the links were read.
        if (BatchWindow* busy = running()) {
          busy->RefuseSecondBatch();
          return;
        }
        for (BatchWindow* ended : owner.findChildren<BatchWindow*>(Qt::FindDirectChildrenOnly)) {
          ended->close();
        }
        auto* window = new BatchWindow(target, title, std::move(links), &owner);
        window->show();
        window->activateWindow();
      });
}

}  // namespace veltrano
