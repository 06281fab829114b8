#include "shell/aria2/aria2_process.h"

#include <sys/stat.h>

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
#include <utility>

#include "shell/aria2/aria2_files.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kNotInstalled =
    u"没有找到 aria2c。请安装 aria2（sudo apt install aria2），或在“设置”里填写 aria2 RPC 地址。"_s;
const QString kNotStarted = u"aria2c 未能启动：%1"_s;
const QString kNotListening = u"aria2c 在 %1 秒内没有开始监听。"_s;
// What aria2c prints once its RPC server listens on 127.0.0.1 at port %1, the address the window
// calls; and when it could not bind it. Should another program hold the port, aria2c still
// listens on [::1] and says so in an IPv6 line: that one is never taken as ready.
const QString kListening = u"IPv4 RPC: listening on TCP port %1"_s;
constexpr const char* kNotBound = "IPv4 RPC: failed to bind";
// Ports tried before giving up when each is taken meanwhile.
constexpr int kPortAttempts = 3;
constexpr const char* kRpcPath = "/jsonrpc";
constexpr int kStopWaitMs = 3000;
constexpr int kSessionSaveSeconds = 30;

// A port on 127.0.0.1 that nothing listens on now. aria2c binds it a moment later; should another
// program take it meanwhile, aria2c is started again on another one.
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

// The last non-empty line aria2c printed: its reason for stopping.
QString LastLine(const QByteArray& output) {
  const QList<QByteArray> lines = output.trimmed().split('\n');
  return QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
}

}  // namespace

Aria2Process::Aria2Process(QObject* parent, PortChoice choose_port)
    : QObject(parent),
      choose_port_(choose_port ? std::move(choose_port) : PortChoice(FreeLoopbackPort)),
      start_limit_(new QTimer(this)) {
  RemoveStaleAria2SecretFiles();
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
  KeepAria2Session(session_);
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
  const quint16 port = choose_port_();
  endpoint_ = {QUrl(u"http://127.0.0.1:%1%2"_s.arg(port).arg(QLatin1StringView(kRpcPath))),
               RandomSecret()};
  QString problem;
  session_ = PrepareAria2Session(problem);
  // QTemporaryFile creates its file with mode 0600.
  config_ = std::make_unique<QTemporaryFile>(Aria2SecretFileTemplate());
  if (problem.isEmpty() && (!config_->open() ||
                          config_->write("rpc-secret=" + endpoint_.secret.toLatin1() + "\n") < 0 ||
                          !config_->flush())) {
    problem = config_->errorString();
  }
  if (!problem.isEmpty()) {
    QTimer::singleShot(0, this, [this, problem] { Settle(kNotStarted.arg(problem)); });
    return;
  }
  process_ = new QProcess(this);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // Everything aria2c writes (the session, control files, the downloads) is for this user only.
  process_->setChildProcessModifier([] { ::umask(077); });
  output_.clear();
  const QByteArray listening = kListening.arg(port).toLatin1();
  connect(process_, &QProcess::readyReadStandardOutput, this, [this, folder, listening] {
    output_ += process_->readAllStandardOutput();
    if (listening_) return;
    if (output_.contains(listening)) {
      listening_ = true;
      attempts_ = 0;
      Settle({});
    } else if (output_.contains(kNotBound) && ++attempts_ < kPortAttempts) {
      Restart(folder);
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
                               u"--input-file="_s + session_.kept,
                               u"--save-session="_s + session_.live,
                               u"--save-session-interval=%1"_s.arg(kSessionSaveSeconds),
                               u"--stop-with-process=%1"_s.arg(QCoreApplication::applicationPid()),
                               u"--enable-color=false"_s,
                               u"--summary-interval=0"_s,
                           });
  start_limit_->start();
}

void Aria2Process::Restart(const QString& folder) {
  process_->disconnect(this);
  process_->kill();
  process_->waitForFinished(kStopWaitMs);
  process_->deleteLater();
  process_ = nullptr;
  Start(folder);
}

void Aria2Process::Settle(const QString& error) {
  attempts_ = 0;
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
