#include "shell/desktop/download_manager.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWidget>

namespace veltrano {

using namespace Qt::StringLiterals;

namespace {

const QString kSaveTitle = u"保存为"_s;
const QString kWindowTitle = u"下载"_s;
const QString kCancelCaption = u"取消"_s;
const QString kInProgress = u"正在下载：%1 / %2"_s;
const QString kInProgressUnknownSize = u"正在下载：%1"_s;
const QString kCompleted = u"已完成：%1"_s;
const QString kCancelled = u"已取消"_s;
const QString kFailed = u"失败：%1"_s;
const QString kUnknownSize = u"大小未知"_s;
constexpr int kWindowWidth = 420;

QString StateText(const QWebEngineDownloadRequest& request) {
  const QLocale locale(QLocale::Chinese, QLocale::China);
  switch (request.state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
      return request.totalBytes() > 0
                 ? kInProgress.arg(locale.formattedDataSize(request.receivedBytes()),
                                   locale.formattedDataSize(request.totalBytes()))
                 : kInProgressUnknownSize.arg(locale.formattedDataSize(request.receivedBytes()));
    case QWebEngineDownloadRequest::DownloadCompleted:
      return kCompleted.arg(QDir::toNativeSeparators(
          QDir(request.downloadDirectory()).filePath(request.downloadFileName())));
    case QWebEngineDownloadRequest::DownloadCancelled:
      return kCancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      // The engine's reason, translated by its own catalogue.
      return kFailed.arg(request.interruptReasonString());
  }
  return {};
}

// One download: its file name, a progress bar, its state and, while it runs, a cancel button.
QWidget* DownloadRow(QWebEngineDownloadRequest* request, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* name = new QLabel(request->downloadFileName(), row);
  auto* progress = new QProgressBar(row);
  auto* state = new QLabel(row);
  state->setObjectName(QString::fromUtf8(kDownloadStateName));
  state->setTextFormat(Qt::PlainText);
  state->setWordWrap(true);
  name->setTextFormat(Qt::PlainText);
  auto* cancel = new QPushButton(kCancelCaption, row);
  cancel->setObjectName(QString::fromUtf8(kDownloadCancelName));

  auto* layout = new QVBoxLayout(row);
  layout->addWidget(name);
  layout->addWidget(progress);
  layout->addWidget(state);
  layout->addWidget(cancel, 0, Qt::AlignRight);

  const auto update = [request, progress, state, cancel] {
    const qint64 total = request->totalBytes();
    // Without a known size the bar shows busy until the end.
    progress->setRange(0, total > 0 || request->isFinished() ? 100 : 0);
    if (total > 0) progress->setValue(static_cast<int>(request->receivedBytes() * 100 / total));
    if (request->state() == QWebEngineDownloadRequest::DownloadCompleted) progress->setValue(100);
    state->setText(StateText(*request));
    cancel->setVisible(!request->isFinished());
  };
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, row, update);
  QObject::connect(request, &QWebEngineDownloadRequest::totalBytesChanged, row, update);
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, row, update);
  QObject::connect(cancel, &QPushButton::clicked, request, &QWebEngineDownloadRequest::cancel);
  update();
  return row;
}

}  // namespace

class DownloadsWindow : public QWidget {
 public:
  explicit DownloadsWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QString::fromUtf8(kDownloadsWindowName));
    setWindowTitle(kWindowTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(kWindowWidth);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
  }

  // Newest first.
  void Add(QWidget* row) {
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, row);
    show();
    raise();
  }
};

namespace {

// The 下载 window of `window`, created when it has none (or closed it, which deletes it).
DownloadsWindow* DownloadsWindowOf(QWidget* window) {
  auto* list = window->findChild<DownloadsWindow*>(QString::fromUtf8(kDownloadsWindowName),
                                                   Qt::FindDirectChildrenOnly);
  return list != nullptr ? list : new DownloadsWindow(window);
}

}  // namespace

void ShowDownloadRow(QWidget* window, QWidget* row) {
  DownloadsWindow* list = DownloadsWindowOf(window);
  row->setParent(list);
  list->Add(row);
}

DownloadManager::DownloadManager(QWebEngineProfile* profile, QWidget* window)
    : QObject(window), window_(window->window()) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::Request);
}

void DownloadManager::Request(QWebEngineDownloadRequest* request) {
  // The engine cancels a request still undecided when this returns, so the dialog runs here.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The dialog would fall back to the working folder; the home folder is a better second choice.
  if (!QDir(folder).exists()) folder = QDir::homePath();
  const QString path = QFileDialog::getSaveFileName(
      window_, kSaveTitle, QDir(folder).filePath(request->downloadFileName()));
  if (path.isEmpty()) {
    request->cancel();
    return;
  }
  const QFileInfo chosen(path);
  request->setDownloadDirectory(chosen.absolutePath());
  request->setDownloadFileName(chosen.fileName());
  request->accept();
  DownloadsWindow* list = DownloadsWindowOf(window_);
  list->Add(DownloadRow(request, list));
}

}  // namespace veltrano
