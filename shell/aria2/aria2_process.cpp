#include "shell/aria2/aria2_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTimer>
#include <array>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kNotInstalled =
    u"没有找到 aria2c。请安装 aria2（sudo apt install aria2），或在“设置”里填写 aria2 RPC 地址。"_s;
const QString kNotStarted = u"aria2c 未能启动：%1"_s;
const QString kNotListening = u"aria2c 在 %1 秒内没有开始监听。"_s;
// What aria2c prints once its RPC server listens.
constexpr const char* kListening = "RPC: listening on TCP port";
constexpr const char* kSessionFile = "aria2.session";
constexpr const char* kRpcPath = "/jsonrpc";
constexpr int kStopWaitMs = 3000;
constexpr int kSessionSaveSeconds = 30;

// A port on 127.0.0.1 that nothing listens on now. aria2c binds it a moment later; should another
// program take it meanwhile, aria2c stops and the user's next download starts a new one.
quint16 FreeLoopbackPort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString RandomSecret() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

QString SessionPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QString::fromLatin1(kSessionFile));
}

// The session file, created empty when missing: aria2c will not start on a missing input file.
QString SessionFile() {
  const QString path = SessionPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!QFile::exists(path)) QFile(path).open(QIODevice::WriteOnly);
  return path;
}

// The last non-empty line aria2c printed: its reason for stopping.
QString LastLine(const QByteArray& output) {
  const QList<QByteArray> lines = output.trimmed().split('\n');
  return QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
}

}  // namespace

bool Aria2SessionHasEntries() { return QFileInfo(SessionPath()).size() > 0; }

Aria2Process::Aria2Process(QObject* parent) : QObject(parent), start_limit_(new QTimer(this)) {
  start_limit_->setSingleShot(true);
  start_limit_->setInterval(kAria2CallLimit);
  connect(start_limit_, &QTimer::timeout, this,
          [this] { Settle(kNotListening.arg(kAria2CallLimit.count() / 1000)); });
}

Aria2Process::~Aria2Process() {
  if (process_ == nullptr) return;
  process_->disconnect(this);
  // aria2c writes its session when asked to stop, so unfinished downloads resume next time.
  process_->terminate();
  if (!process_->waitForFinished(kStopWaitMs)) {
    process_->kill();
    process_->waitForFinished(kStopWaitMs);
  }
}

void Aria2Process::WhenReady(const QString& folder, Ready ready) {
  if (listening_) {
    QTimer::singleShot(0, this, [this, ready = std::move(ready)] { ready(endpoint_, {}); });
    return;
  }
  waiting_.push_back(std::move(ready));
  if (process_ == nullptr) Start(folder);
}

void Aria2Process::Start(const QString& folder) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kAria2Program));
  if (program.isEmpty()) {
    QTimer::singleShot(0, this, [this] { Settle(kNotInstalled); });
    return;
  }
  const quint16 port = FreeLoopbackPort();
  endpoint_ = {QUrl(u"http://127.0.0.1:%1%2"_s.arg(port).arg(QLatin1StringView(kRpcPath))),
               RandomSecret()};
  // QTemporaryFile creates its file with mode 0600.
  config_ = std::make_unique<QTemporaryFile>();
  if (!config_->open() || config_->write("rpc-secret=" + endpoint_.secret.toLatin1() + "\n") < 0 ||
      !config_->flush()) {
    QTimer::singleShot(0, this, [this] { Settle(kNotStarted.arg(config_->errorString())); });
    return;
  }
  const QString session = SessionFile();
  process_ = new QProcess(this);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  output_.clear();
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
    output_ += process_->readAllStandardOutput();
    if (!listening_ && output_.contains(kListening)) {
      listening_ = true;
      Settle({});
    }
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Settle(kNotStarted.arg(process_->errorString()));
  });
  connect(process_, &QProcess::finished, this, [this] {
    listening_ = false;
    Settle(kNotStarted.arg(LastLine(output_)));
  });
  process_->start(program, {
                               u"--conf-path="_s + config_->fileName(),
                               u"--enable-rpc=true"_s,
                               u"--rpc-listen-all=false"_s,
                               u"--rpc-listen-port=%1"_s.arg(port),
                               u"--dir="_s + folder,
                               // Never --continue: it would write into a file of the same name
                               // that this aria2c did not start, and 取消 would then remove it.
                               // Its own unfinished downloads resume through their .aria2
                               // control files.
                               u"--allow-overwrite=false"_s,
                               u"--auto-file-renaming=true"_s,
                               u"--input-file="_s + session,
                               u"--save-session="_s + session,
                               u"--save-session-interval=%1"_s.arg(kSessionSaveSeconds),
                               u"--stop-with-process=%1"_s.arg(QCoreApplication::applicationPid()),
                               u"--enable-color=false"_s,
                               u"--summary-interval=0"_s,
                           });
  start_limit_->start();
}

void Aria2Process::Settle(const QString& error) {
  start_limit_->stop();
  if (!error.isEmpty() && process_ != nullptr) {
    // A failed or lost aria2c is started afresh on the next use.
    process_->disconnect(this);
    process_->kill();
    process_->deleteLater();
    process_ = nullptr;
    listening_ = false;
  }
  std::vector<Ready> waiting = std::move(waiting_);
  waiting_.clear();
  for (const Ready& ready : waiting) ready(endpoint_, error);
}

}  // namespace veltrano
