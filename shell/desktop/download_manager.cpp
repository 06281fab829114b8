#include "shell/desktop/download_manager.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <iterator>

#include "shell/controls/visible_controls.h"
#include "shell/desktop/download_words.h"

namespace veltrano {

using namespace Qt::StringLiterals;

namespace {

namespace words = download_words;

const QString kSaveTitle = u"保存为"_s;
const QString kInProgress = QString::fromUtf16(words::kInProgress);
const QString kInProgressUnknownSize = QString::fromUtf16(words::kInProgressUnknownSize);
const QString kCompleted = QString::fromUtf16(words::kCompleted);
const QString kCancelled = QString::fromUtf16(words::kCancelled);
const QString kFailed = QString::fromUtf16(words::kFailed);
const QString kUnknownReason = u"下载中断（引擎的原因 %1：%2）"_s;
constexpr int kWindowWidth = 420;
// Tall enough for several rows; the list scrolls for the rest.
constexpr int kWindowHeight = 480;
// The engine writes a download to this name beside the chosen one until it is complete.
const QString kPartialSuffix = u".download"_s;

// Reasons the engine reports that Qt's enumeration does not name (Chromium's own numbers).
constexpr int kContentLengthMismatch = 38;
constexpr int kCrossOriginRedirect = 39;
constexpr int kUserShutdown = 41;
constexpr int kEngineCrash = 50;

// Why a download failed, in Chinese, by the engine's reason. The engine's own texts are English
// or translated loosely (a server that hangs up reads as "cancelled by the user"), and it
// reports reasons its enumeration does not name.
struct FailureReason {
  int reason;
  const char16_t* text;
};
constexpr FailureReason kFailureReasons[] = {
    {QWebEngineDownloadRequest::FileFailed, u"无法写入文件"},
    {QWebEngineDownloadRequest::FileAccessDenied, u"没有写入该文件夹的权限"},
    {QWebEngineDownloadRequest::FileNoSpace, u"磁盘空间不足"},
    {QWebEngineDownloadRequest::FileNameTooLong, u"文件名太长"},
    {QWebEngineDownloadRequest::FileTooLarge, u"文件太大，无法保存在这里"},
    {QWebEngineDownloadRequest::FileVirusInfected, u"文件被病毒检查拦下"},
    {QWebEngineDownloadRequest::FileTransientError, u"写入文件时出错"},
    {QWebEngineDownloadRequest::FileBlocked, u"文件被系统拦下"},
    {QWebEngineDownloadRequest::FileSecurityCheckFailed, u"文件没有通过安全检查"},
    {QWebEngineDownloadRequest::FileTooShort, u"文件比服务器说的短"},
    {QWebEngineDownloadRequest::FileHashMismatch, u"文件内容与预期不符"},
    {QWebEngineDownloadRequest::NetworkFailed, u"网络出错"},
    {QWebEngineDownloadRequest::NetworkTimeout, u"网络超时"},
    {QWebEngineDownloadRequest::NetworkDisconnected, u"网络连接断开"},
    {QWebEngineDownloadRequest::NetworkServerDown, u"服务器已关闭"},
    {QWebEngineDownloadRequest::NetworkInvalidRequest, u"请求无效"},
    {QWebEngineDownloadRequest::ServerFailed, u"服务器出错"},
    {QWebEngineDownloadRequest::ServerBadContent, u"服务器上没有这个文件（例如 HTTP 404）"},
    {QWebEngineDownloadRequest::ServerUnauthorized, u"服务器要求登录"},
    {QWebEngineDownloadRequest::ServerCertProblem, u"服务器的证书不受信任"},
    {QWebEngineDownloadRequest::ServerForbidden, u"服务器拒绝访问"},
    {QWebEngineDownloadRequest::ServerUnreachable, u"无法连接服务器"},
    {kContentLengthMismatch, u"服务器中途断开，文件不完整"},
    {kCrossOriginRedirect, u"服务器把下载转到了另一个网站"},
    {QWebEngineDownloadRequest::UserCanceled, u"已取消"},
    {kUserShutdown, u"程序关闭时中断"},
    {kEngineCrash, u"浏览器引擎崩溃"},
};

QString FailureText(const QWebEngineDownloadRequest& request) {
  const int reason = request.interruptReason();
  for (const FailureReason& known : kFailureReasons) {
    if (known.reason == reason) return kFailed.arg(QString::fromUtf16(known.text));
  }
  return kFailed.arg(kUnknownReason.arg(reason).arg(request.interruptReasonString()));
}

QString ChosenPath(const QWebEngineDownloadRequest& request) {
  return QDir(request.downloadDirectory()).filePath(request.downloadFileName());
}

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
      return kCompleted.arg(Displayable(QDir::toNativeSeparators(ChosenPath(request))));
    case QWebEngineDownloadRequest::DownloadCancelled:
      return kCancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      return FailureText(request);
  }
  return {};
}

// The engine keeps a failed download's partial file when the server offered ranges, for a
// resumption that never comes once it has given up; a half file beside the chosen name is no use.
void RemovePartialFile(const QWebEngineDownloadRequest& request) {
  QFile::remove(ChosenPath(request) + kPartialSuffix);
}

}  // namespace

// One download: its file name, a progress bar, its state and, until it has finished, a cancel
// button. It follows the engine's newest request for the download.
class DownloadRow : public DownloadListRow {
 public:
  explicit DownloadRow(QWidget* parent)
      : DownloadListRow(parent),
        name_(new QLabel(this)),
        progress_(new QProgressBar(this)),
        state_(new QLabel(this)),
        cancel_(new QPushButton(QString::fromUtf16(words::kCancel), this)) {
    name_->setObjectName(QString::fromUtf8(kDownloadNameName));
    name_->setTextFormat(Qt::PlainText);
    state_->setObjectName(QString::fromUtf8(kDownloadStateName));
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    cancel_->setObjectName(QString::fromUtf8(kDownloadCancelName));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(progress_);
    layout->addWidget(state_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, [this] {
      if (request_ != nullptr) request_->cancel();
    });
  }

  // Shows `request` from now on; the engine makes a new one each time it retries a download.
  void Follow(QWebEngineDownloadRequest* request) {
    if (request_ != nullptr) request_->disconnect(this);
    request_ = request;
    name_->setText(Displayable(request->downloadFileName()));
    for (const auto changed : {&QWebEngineDownloadRequest::receivedBytesChanged,
                               &QWebEngineDownloadRequest::totalBytesChanged,
                               &QWebEngineDownloadRequest::isFinishedChanged}) {
      connect(request, changed, this, &DownloadRow::Update);
    }
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &DownloadRow::Update);
    Update();
  }

  quint32 Id() const { return request_ != nullptr ? request_->id() : 0; }

  Progress Now() const override {
    if (request_ == nullptr) return {};
    const QWebEngineDownloadRequest::DownloadState state = request_->state();
    const bool running = state == QWebEngineDownloadRequest::DownloadRequested ||
                         state == QWebEngineDownloadRequest::DownloadInProgress;
    const bool clearable = state == QWebEngineDownloadRequest::DownloadCompleted ||
                           state == QWebEngineDownloadRequest::DownloadCancelled;
    return {running, clearable, request_->receivedBytes(),
            std::max<qint64>(0, request_->totalBytes())};
  }

 private:
  void Update() {
    const qint64 total = request_->totalBytes();
    // Without a known size the bar shows busy until the end.
    progress_->setRange(0, total > 0 || request_->isFinished() ? 100 : 0);
    if (total > 0) progress_->setValue(static_cast<int>(request_->receivedBytes() * 100 / total));
    if (request_->state() == QWebEngineDownloadRequest::DownloadCompleted) progress_->setValue(100);
    if (request_->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
      RemovePartialFile(*request_);
    }
    state_->setText(StateText(*request_));
    // Not isFinished: the engine reports the final state before it counts the download finished.
    cancel_->setVisible(request_->state() == QWebEngineDownloadRequest::DownloadInProgress);
    emit Changed();
  }

  QLabel* name_;
  QProgressBar* progress_;
  QLabel* state_;
  QPushButton* cancel_;
  QPointer<QWebEngineDownloadRequest> request_;
};

class DownloadsWindow : public QWidget {
 public:
  explicit DownloadsWindow(QWidget* parent)
      : QWidget(parent, Qt::Tool),
        scroll_(new QScrollArea(this)),
        list_(new QWidget),
        rows_(new QVBoxLayout(list_)),
        title_(new QTimer(this)) {
    setObjectName(QString::fromUtf8(kDownloadsWindowName));
    setWindowTitle(QString::fromUtf16(words::kWindowTitle));
    setMinimumWidth(kWindowWidth);
    resize(kWindowWidth, kWindowHeight);
    rows_->addStretch();
    scroll_->setObjectName(QString::fromUtf8(kDownloadListName));
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(list_);
    auto* clear = new QPushButton(QString::fromUtf16(words::kClearFinished), this);
    clear->setObjectName(QString::fromUtf8(kDownloadClearName));
    connect(clear, &QPushButton::clicked, this, &DownloadsWindow::ClearFinished);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_);
    // Rows change together at every poll; the title is worked out once for all of them.
    title_->setSingleShot(true);
    title_->setInterval(0);
    connect(title_, &QTimer::timeout, this, &DownloadsWindow::UpdateTitle);
  }

  // The row of `request`'s download, newest first; a download already listed keeps its row.
  void Show(QWebEngineDownloadRequest* request) {
    DownloadRow* row = nullptr;
    for (DownloadRow* listed : list_->findChildren<DownloadRow*>(Qt::FindDirectChildrenOnly)) {
      if (listed->Id() == request->id()) row = listed;
    }
    if (row == nullptr) {
      row = new DownloadRow(list_);
      Insert(row);
    }
    row->Follow(request);
    Reveal(nullptr);
  }

  // Puts a row made elsewhere (an aria2 download's) at the top.
  void Add(DownloadListRow* row) {
    row->setParent(list_);
    Insert(row);
    Reveal(nullptr);
  }

  // Shows the window, raised, with `row` scrolled into view when it is listed here.
  void Reveal(QWidget* row) {
    show();
    raise();
    if (row != nullptr && row->parentWidget() == list_) {
      // The list lays the row out only once it is shown.
      QTimer::singleShot(0, this, [this, row = QPointer<QWidget>(row)] {
        if (row != nullptr) scroll_->ensureWidgetVisible(row);
      });
    }
  }

 private:
  void Insert(DownloadListRow* row) {
    rows_->insertWidget(0, row);
    connect(row, &DownloadListRow::Changed, title_, qOverload<>(&QTimer::start));
    connect(row, &QObject::destroyed, title_, qOverload<>(&QTimer::start));
    title_->start();
  }

  QList<DownloadListRow*> Rows() const {
    return list_->findChildren<DownloadListRow*>(Qt::FindDirectChildrenOnly);
  }

  void ClearFinished() {
    for (DownloadListRow* row : Rows()) {
      if (row->Now().clearable) delete row;
    }
  }

  void UpdateTitle() {
    int running = 0;
    qint64 done = 0;
    qint64 total = 0;
    for (const DownloadListRow* row : Rows()) {
      const DownloadListRow::Progress now = row->Now();
      if (!now.running) continue;
      ++running;
      done += now.done;
      total += now.total;
    }
    setWindowTitle(running == 0 ? QString::fromUtf16(words::kWindowTitle)
                                : QString::fromUtf16(words::kWindowTitleRunning)
                                      .arg(running)
                                      .arg(total > 0 ? done * 100 / total : 0));
  }

  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* rows_;
  QTimer* title_;
};

namespace {

// The 下载 window of `window`, created when it has none yet; closing only hides it.
DownloadsWindow* DownloadsWindowOf(QWidget* window) {
  auto* list = window->findChild<DownloadsWindow*>(QString::fromUtf8(kDownloadsWindowName),
                                                   Qt::FindDirectChildrenOnly);
  return list != nullptr ? list : new DownloadsWindow(window);
}

}  // namespace

void ShowDownloadRow(QWidget* window, DownloadListRow* row) { DownloadsWindowOf(window)->Add(row); }

void ShowDownloadsWindow(QWidget* window, QWidget* row) { DownloadsWindowOf(window)->Reveal(row); }

DownloadManager::DownloadManager(QWebEngineProfile* profile, QWebEngineView* view)
    : QObject(view), window_(view->window()), policy_(*view) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::Request);
  // A click that led to another page was used there; a click on a download link changes no page.
  connect(view, &QWebEngineView::urlChanged, this, [this] { policy_.ForgetGesture(); });
}

void DownloadManager::Request(QWebEngineDownloadRequest* request) {
  if (const auto known = chosen_.find(request->id()); known != chosen_.end()) {
    Accept(request, known->second);
    return;
  }
  if (!policy_.MayAsk()) {
    request->cancel();
    return;
  }
  const QString path = AskWhereToSave(*request);
  if (path.isEmpty()) {
    request->cancel();
    return;
  }
  Accept(request, path);
}

QString DownloadManager::AskWhereToSave(const QWebEngineDownloadRequest& request) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The dialog would fall back to the working folder; the home folder is a better second choice.
  if (!QDir(folder).exists()) folder = QDir::homePath();
  // The engine cancels a request still undecided when Request returns, so the dialog runs here,
  // in an event loop of its own in which the page may ask for more downloads.
  policy_.BeginAsking();
  const QString path = QFileDialog::getSaveFileName(
      window_, kSaveTitle, QDir(folder).filePath(SafeFileName(request.downloadFileName())));
  policy_.EndAsking();
  return path;
}

void DownloadManager::Accept(QWebEngineDownloadRequest* request, const QString& path) {
  const QFileInfo chosen(path);
  request->setDownloadDirectory(chosen.absolutePath());
  request->setDownloadFileName(chosen.fileName());
  request->accept();
  chosen_.insert_or_assign(request->id(), path);
  const quint32 id = request->id();
  connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this,
          [this, id] { chosen_.erase(id); });
  DownloadsWindowOf(window_)->Show(request);
}

}  // namespace veltrano
