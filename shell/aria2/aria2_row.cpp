/*
 * Shows one aria2 download as a row of the download list. Show maps each tellStatus answer onto a
 * State, and Enter sets the state line, the visible buttons and the Changed and Completed signals
 * from that State and its text alone. Pause, resume and cancel go straight to aria2 through the
 * client; the row only changes state when a later status, or Lose, reports the outcome.
 * cancelling_ ties a 取消 click to that later removed status or Lose, which then deletes this tool's
 * partial files.
 */
#include "shell/aria2/aria2_row.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/controls/visible_controls.h"
#include "shell/desktop/download_words.h"
#include "shell/desktop/outside_program.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
namespace words = download_words;

// aria2's words for the state of a download.
const QString kActiveStatus = u"active"_s;
const QString kWaitingStatus = u"waiting"_s;
const QString kPausedStatus = u"paused"_s;
const QString kCompleteStatus = u"complete"_s;
const QString kErrorStatus = u"error"_s;
const QString kRemovedStatus = u"removed"_s;
// aria2 keeps a download's progress beside its file under this suffix.
const QString kControlSuffix = u".aria2"_s;

// aria2 gives its numbers as decimal strings.
qint64 Number(const QJsonObject& status, const QString& key) {
  // A missing or non-string value gives an empty string, which toLongLong turns into 0.
  return status.value(key).toString().toLongLong();
}

QString Size(qint64 bytes) {
  // Always the Chinese locale, whatever the system's, so the sizes match the Chinese state texts.
  return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes);
}

QPushButton* RowButton(const char16_t* caption, const char* name, QWidget* row) {
  // Every button starts hidden; Enter alone decides which ones show.
  auto* button = new QPushButton(QString::fromUtf16(caption), row);
  button->setObjectName(QString::fromUtf8(name));
  button->hide();
  return button;
}

}  // namespace

QJsonArray Aria2StatusKeys() {
  // The fields aria2.tellStatus is asked for on each poll, so its answer holds only these.
  return {u"gid"_s,           u"status"_s,       u"totalLength"_s, u"completedLength"_s,
          u"downloadSpeed"_s, u"errorMessage"_s, u"files"_s,       u"dir"_s};
}

// state_text_ starts as the asking text, so a NoAnswer before the first status still has a state
// to put in front of its reason.
Aria2Row::Aria2Row(Aria2Client& client, Aria2Download download, QWidget* parent)
    : DownloadListRow(parent),
      client_(client),
      download_(std::move(download)),
      state_text_(QString::fromUtf16(words::kAsking)),
      progress_(new QProgressBar(this)),
      state_line_(new QLabel(state_text_, this)),
      pause_(RowButton(words::kPause, kDownloadPauseName, this)),
      cancel_(RowButton(words::kCancel, kDownloadCancelName, this)),
      retry_(RowButton(words::kRetry, kDownloadRetryName, this)),
      open_(RowButton(words::kOpen, kDownloadOpenName, this)),
      open_folder_(RowButton(words::kOpenFolder, kDownloadOpenFolderName, this)) {
  auto* title = new QLabel(Displayable(download_.name), this);
  title->setObjectName(QString::fromUtf8(kDownloadNameName));
  title->setTextFormat(Qt::PlainText);
  state_line_->setObjectName(QString::fromUtf8(kDownloadStateName));
  state_line_->setTextFormat(Qt::PlainText);
  state_line_->setWordWrap(true);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {open_, open_folder_, retry_, pause_, cancel_}) {
    buttons->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(progress_);
  layout->addWidget(state_line_);
  layout->addLayout(buttons);
  // Before any status arrives only 取消 shows, since a download still in kAsking can already be
  // removed.
  cancel_->show();

  connect(cancel_, &QPushButton::clicked, this, &Aria2Row::Cancel);
  connect(pause_, &QPushButton::clicked, this, &Aria2Row::PauseOrResume);
  connect(retry_, &QPushButton::clicked, this, &Aria2Row::RetryRequested);
  // Opens the first file aria2 reported; while it has reported none, the click does nothing.
  connect(open_, &QPushButton::clicked, this, [this] {
    if (!paths_.isEmpty())
      OpenWithOutsideProgramOrSay(window(), QUrl::fromLocalFile(paths_.first()));
  });
  connect(open_folder_, &QPushButton::clicked, this, [this] {
    if (paths_.isEmpty()) return;
    OpenWithOutsideProgramOrSay(window(),
                                QUrl::fromLocalFile(QFileInfo(paths_.first()).absolutePath()));
  });
}

bool Aria2Row::Following() const {
  // Lists every State without a default, so a new State gets a compiler warning here; the return
  // after the switch covers only values outside the enum.
  switch (state_) {
    case State::kAsking:
    case State::kWaiting:
    case State::kActive:
    case State::kPaused:
      return true;
    case State::kComplete:
    case State::kError:
    case State::kRemoved:
    case State::kLost:
      return false;
  }
  return false;
}

bool Aria2Row::Running() const {
  return state_ == State::kAsking || state_ == State::kWaiting || state_ == State::kActive;
}

bool Aria2Row::Holds(const QString& address, const QString& folder) const {
  // A complete download counts as held, so the same address into the same folder is not downloaded
  // twice; a failed, removed or lost one may be sent again.
  return address == download_.address && folder == download_.folder &&
         (Following() || state_ == State::kComplete);
}

DownloadListRow::Progress Aria2Row::Now() const {
  // Only complete and removed rows can be cleared from the list; failed and lost ones stay so that
  // 重试 remains at hand.
  const bool clearable = state_ == State::kComplete || state_ == State::kRemoved;
  return {Running(), clearable, done_, total_};
}

void Aria2Row::Show(const QJsonObject& status) {
  const QString state = status.value(u"status"_s).toString();
  done_ = Number(status, u"completedLength"_s);
  total_ = Number(status, u"totalLength"_s);
  QStringList paths;
  // Empty paths are skipped and an answer without any keeps the previous list, so the row does not
  // forget where the file is.
  for (const QJsonValue& file : status.value(u"files"_s).toArray()) {
    const QString path = file.toObject().value(u"path"_s).toString();
    if (!path.isEmpty()) paths.append(path);
  }
  if (!paths.isEmpty()) paths_ = paths;
  // A whole percentage: 250 of 1000 bytes gives 25; an unknown total of 0 shows 0 instead of
  // dividing by zero.
  progress_->setValue(total_ > 0 ? static_cast<int>(done_ * 100 / total_) : 0);

  // A status string not listed here leaves the row's state and text as they were.
  if (state == kCompleteStatus) {
    progress_->setValue(100);
    const QString path = paths_.isEmpty() ? QString() : QDir::toNativeSeparators(paths_.first());
    Enter(State::kComplete, QString::fromUtf16(words::kCompleted).arg(Displayable(path)));
  } else if (state == kErrorStatus) {
    Enter(State::kError,
          QString::fromUtf16(words::kFailed).arg(status.value(u"errorMessage"_s).toString()));
  } else if (state == kRemovedStatus) {
    // The partial files go only when the removal follows this row's own 取消, not when the download
    // was removed some other way.
    if (cancelling_) RemovePartialFiles();
    Enter(State::kRemoved, QString::fromUtf16(words::kCancelled));
  } else if (state == kPausedStatus) {
    Enter(State::kPaused, QString::fromUtf16(words::kPaused).arg(Size(done_), Size(total_)));
  } else if (state == kWaitingStatus) {
    Enter(State::kWaiting, QString::fromUtf16(words::kWaiting));
  } else if (state == kActiveStatus) {
    Enter(State::kActive,
          QString::fromUtf16(words::kInProgressWithSpeed)
              .arg(Size(done_), Size(total_), Size(Number(status, u"downloadSpeed"_s))));
  }
}

void Aria2Row::Lose(const QString& why) {
  // aria2 keeps no result for a queued or paused download it removed: that is the cancel done.
  if (cancelling_) {
    RemovePartialFiles();
    Enter(State::kRemoved, QString::fromUtf16(words::kCancelled));
    return;
  }
  Enter(State::kLost, QString::fromUtf16(words::kLost).arg(why));
}

void Aria2Row::NoAnswer(const QString& why) {
  state_line_->setText(QString::fromUtf16(words::kNoAnswer).arg(state_text_, why));
}

void Aria2Row::Enter(State state, const QString& text) {
  // Comparing the text as well as the state means an active download whose bytes or speed moved
  // still emits Changed, while an identical status emits nothing.
  const bool changed = state != state_ || text != state_text_;
  // True only on first entering kComplete, so Completed is emitted once even though every later
  // poll reports complete again.
  const bool completes = state == State::kComplete && state_ != State::kComplete;
  state_ = state;
  state_text_ = text;
  state_line_->setText(text);
  pause_->setText(QString::fromUtf16(state == State::kPaused ? words::kResume : words::kPause));
  pause_->setVisible(state == State::kWaiting || state == State::kActive ||
                     state == State::kPaused);
  // 取消 shows in every followed state, kAsking included, and goes once the download has ended one
  // way or another.
  cancel_->setVisible(Following());
  retry_->setVisible(state == State::kError || state == State::kLost);
  open_->setVisible(state == State::kComplete);
  open_folder_->setVisible(state == State::kComplete);
  if (changed) emit Changed();
  if (completes) emit Completed();
}

void Aria2Row::Cancel() {
  // The button stays disabled until aria2 answers, so a second click cannot send a second remove;
  // a failed remove puts aria2's error on the state line until the next status replaces it.
  cancelling_ = true;
  cancel_->setEnabled(false);
  client_.Call(download_.endpoint, u"aria2.remove"_s, {download_.gid}, this,
               [this](const Aria2Reply& reply) {
                 cancel_->setEnabled(true);
                 if (!reply.ok()) state_line_->setText(reply.error);
               });
}

void Aria2Row::PauseOrResume() {
  // Picks the call from the row's current state: paused sends unpause, while waiting or active
  // sends pause.
  const QString method = state_ == State::kPaused ? u"aria2.unpause"_s : u"aria2.pause"_s;
  client_.Call(download_.endpoint, method, {download_.gid}, this, [this](const Aria2Reply& reply) {
    if (!reply.ok()) state_line_->setText(reply.error);
  });
}

void Aria2Row::RemovePartialFiles() const {
  // Only files this tool's aria2 started: another aria2's files are the user's business.
  if (!download_.own) return;
  // Each reported file goes together with its .aria2 control file; a file already gone just fails
  // to be removed.
  for (const QString& path : paths_) {
    QFile::remove(path);
    QFile::remove(path + kControlSuffix);
  }
}

}  // namespace veltrano
