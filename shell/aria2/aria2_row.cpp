#include "shell/aria2/aria2_row.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/desktop/download_manager.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kCancelCaption = u"取消"_s;
const QString kWaiting = u"正在询问 aria2…"_s;
const QString kInProgress = u"正在下载：%1 / %2，%3/秒"_s;
const QString kCompleted = u"已完成：%1"_s;
const QString kFailed = u"失败：%1"_s;
const QString kRemoved = u"已取消"_s;
const QString kLost = u"不再知道进度：%1"_s;
// aria2's words for a finished download.
const QString kComplete = u"complete"_s;
const QString kError = u"error"_s;
const QString kRemovedStatus = u"removed"_s;

QJsonArray StatusKeys() {
  return {u"status"_s,        u"totalLength"_s,  u"completedLength"_s,
          u"downloadSpeed"_s, u"errorMessage"_s, u"files"_s};
}

// aria2 gives its numbers as decimal strings.
qint64 Number(const QJsonObject& status, const QString& key) {
  return status.value(key).toString().toLongLong();
}

}  // namespace

Aria2Row::Aria2Row(Aria2Client& client, Aria2Endpoint endpoint, QString gid, const QString& name,
                   QWidget* parent)
    : QWidget(parent),
      client_(client),
      endpoint_(std::move(endpoint)),
      gid_(std::move(gid)),
      progress_(new QProgressBar(this)),
      state_(new QLabel(kWaiting, this)),
      cancel_(new QPushButton(kCancelCaption, this)),
      poll_(new QTimer(this)) {
  auto* title = new QLabel(name, this);
  title->setTextFormat(Qt::PlainText);
  state_->setObjectName(QString::fromUtf8(kDownloadStateName));
  state_->setTextFormat(Qt::PlainText);
  state_->setWordWrap(true);
  cancel_->setObjectName(QString::fromUtf8(kDownloadCancelName));
  progress_->setRange(0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(progress_);
  layout->addWidget(state_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);

  connect(cancel_, &QPushButton::clicked, this, [this] {
    client_.Call(endpoint_, u"aria2.remove"_s, {gid_}, this, [this](const Aria2Reply& reply) {
      if (!reply.ok()) state_->setText(reply.error);
    });
  });
  poll_->setInterval(kAria2PollInterval);
  connect(poll_, &QTimer::timeout, this, &Aria2Row::Poll);
  poll_->start();
  Poll();
}

void Aria2Row::Poll() {
  // A slow aria2 gets no second question before it has answered the first.
  if (asking_) return;
  asking_ = true;
  client_.Call(endpoint_, u"aria2.tellStatus"_s, {gid_, StatusKeys()}, this,
               [this](const Aria2Reply& reply) {
                 asking_ = false;
                 if (reply.ok()) {
                   Show(reply.result.toObject());
                 } else {
                   Finish(kLost.arg(reply.error));
                 }
               });
}

void Aria2Row::Show(const QJsonObject& status) {
  const QString state = status.value(u"status"_s).toString();
  const qint64 total = Number(status, u"totalLength"_s);
  const qint64 done = Number(status, u"completedLength"_s);
  const QLocale locale(QLocale::Chinese, QLocale::China);
  if (state == kComplete) {
    progress_->setRange(0, 1);
    progress_->setValue(1);
    const QJsonArray files = status.value(u"files"_s).toArray();
    const QString path =
        files.isEmpty() ? QString() : files.first().toObject().value(u"path"_s).toString();
    Finish(kCompleted.arg(QDir::toNativeSeparators(path)));
  } else if (state == kError) {
    Finish(kFailed.arg(status.value(u"errorMessage"_s).toString()));
  } else if (state == kRemovedStatus) {
    Finish(kRemoved);
  } else {
    // Without a known size the bar shows busy.
    progress_->setRange(0, total > 0 ? 100 : 0);
    if (total > 0) progress_->setValue(static_cast<int>(done * 100 / total));
    state_->setText(kInProgress.arg(locale.formattedDataSize(done), locale.formattedDataSize(total),
                                    locale.formattedDataSize(Number(status, u"downloadSpeed"_s))));
  }
}

void Aria2Row::Finish(const QString& state) {
  poll_->stop();
  if (progress_->maximum() == 0) progress_->setRange(0, 1);
  state_->setText(state);
  cancel_->hide();
}

}  // namespace veltrano
