#include "shell/aria2/aria2_downloads.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "shell/aria2/aria2_client.h"
#include "shell/aria2/aria2_process.h"
#include "shell/aria2/aria2_redirects.h"
#include "shell/aria2/aria2_request.h"
#include "shell/aria2/aria2_row.h"
#include "shell/desktop/download_manager.h"
#include "shell/settings/settings.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kMessageTitle = u"用 aria2 下载"_s;
const QString kAddUri = u"aria2.addUri"_s;
const QString kBitTorrentTitle = u"用 BitTorrent 下载"_s;
const QString kBitTorrentQuestion =
    u"这会用 BitTorrent 连接其他用户：tracker 和其他下载者会看到你的 IP 地址，下载期间 aria2 "
    u"也会把已下载的部分上传给他们。下载完成后即停止，不做种。"_s;
const QString kGoOn = u"继续"_s;
const QString kCancel = u"取消"_s;

Aria2Call AddUriCall(const Aria2Request& request, const QString& folder) {
  QJsonObject options{{u"dir"_s, folder}};
  if (!request.name.isEmpty()) options.insert(u"out"_s, request.name);
  if (!request.referer.isEmpty()) options.insert(u"referer"_s, request.referer);
  if (!request.cookie_header.isEmpty()) {
    options.insert(u"header"_s, QJsonArray{request.cookie_header});
  }
  // Seeding would keep uploading, and listening, after the film has arrived.
  if (request.magnet) options.insert(u"seed-time"_s, u"0"_s);
  return {kAddUri, {QJsonArray{request.url}, options}};
}

// One addUri's outcome inside a multicall's result: [gid] or a fault object.
QJsonValue MultiCallResult(const QJsonValue& item, QString& fault) {
  if (item.isArray()) return item.toArray().first();
  fault = Aria2RefusedText(item.toObject().value(u"message"_s).toString());
  return {};
}

}  // namespace

Aria2Downloads::Aria2Downloads(const Settings& settings, const CookieMirror& cookies,
                               QWidget* window)
    : QObject(window),
      settings_(settings),
      cookies_(cookies),
      window_(window),
      client_(new Aria2Client(this)),
      own_aria2_(new Aria2Process(this)),
      redirects_(new Aria2Redirects(cookies, this)) {}

void Aria2Downloads::Send(const std::vector<Aria2Item>& items) {
  std::vector<Aria2Request> requests;
  for (const Aria2Item& item : items) {
    if (CanHandToAria2(item.address)) {
      requests.push_back(Aria2RequestFor(item.address, item.page, cookies_));
    }
  }
  const bool magnets = std::any_of(requests.begin(), requests.end(),
                                   [](const Aria2Request& request) { return request.magnet; });
  if (!magnets || bittorrent_agreed_) {
    Resolve(std::move(requests));
    return;
  }
  auto* question = new QMessageBox(QMessageBox::Question, kBitTorrentTitle, kBitTorrentQuestion,
                                   QMessageBox::NoButton, window_);
  question->setObjectName(QString::fromUtf8(kBitTorrentQuestionName));
  question->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* go_on = question->addButton(kGoOn, QMessageBox::AcceptRole);
  question->addButton(kCancel, QMessageBox::RejectRole);
  question->setDefaultButton(go_on);
  connect(question, &QMessageBox::finished, this,
          [this, question, go_on, requests = std::move(requests)]() mutable {
            bittorrent_agreed_ = question->clickedButton() == go_on;
            // Without consent the magnets stay behind; the other downloads go.
            if (!bittorrent_agreed_) {
              std::erase_if(requests, [](const Aria2Request& request) { return request.magnet; });
            }
            Resolve(std::move(requests));
          });
  question->open();
}

void Aria2Downloads::Resolve(std::vector<Aria2Request> requests) {
  if (requests.empty()) return;
  redirects_->Resolve(std::move(requests), [this](std::vector<Aria2Request> resolved) {
    Hand(resolved);
  });
}

void Aria2Downloads::Hand(const std::vector<Aria2Request>& requests) {
  const QString folder = settings_.DownloadFolder();
  std::vector<Aria2Call> calls;
  for (const Aria2Request& request : requests) calls.push_back(AddUriCall(request, folder));
  // Names for the rows, in the order of the calls.
  std::vector<QString> names;
  for (const Aria2Request& request : requests) {
    names.push_back(request.name.isEmpty() ? request.url : request.name);
  }

  const auto send = [this, calls = std::move(calls), names = std::move(names)](
                        const Aria2Endpoint& endpoint, const QString& error) {
    if (!error.isEmpty()) {
      Say(error);
      return;
    }
    const auto add_rows = [this, endpoint, names](const Aria2Reply& reply) {
      if (!reply.ok()) {
        Say(reply.error);
        return;
      }
      QString fault;
      for (std::size_t i = 0; i < names.size(); ++i) {
        const QJsonValue gid =
            names.size() == 1
                ? reply.result
                : MultiCallResult(reply.result.toArray().at(static_cast<qsizetype>(i)), fault);
        if (!gid.isString()) continue;
        ShowDownloadRow(window_,
                        new Aria2Row(*client_, endpoint, gid.toString(), names[i], nullptr));
      }
      if (!fault.isEmpty()) Say(fault);
    };
    if (calls.size() == 1) {
      client_->Call(endpoint, calls.front().first, calls.front().second, this, add_rows);
    } else {
      client_->MultiCall(endpoint, calls, this, add_rows);
    }
  };

  const SettingsValues& values = settings_.values();
  if (!values.aria2_rpc.isEmpty()) {
    send({QUrl(values.aria2_rpc), values.aria2_secret}, {});
  } else {
    own_aria2_->WhenReady(folder, send);
  }
}

void Aria2Downloads::Say(const QString& text) {
  auto* message =
      new QMessageBox(QMessageBox::Warning, kMessageTitle, text, QMessageBox::Ok, window_);
  message->setObjectName(QString::fromUtf8(kAria2MessageName));
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->open();
}

}  // namespace veltrano
