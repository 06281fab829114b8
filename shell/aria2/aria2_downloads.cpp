#include "shell/aria2/aria2_downloads.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QWidget>
#include <memory>

#include "shell/aria2/aria2_client.h"
#include "shell/aria2/aria2_process.h"
#include "shell/aria2/aria2_request.h"
#include "shell/aria2/aria2_row.h"
#include "shell/desktop/download_manager.h"
#include "shell/settings/settings.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kMessageTitle = u"用 aria2 下载"_s;
const QString kAddUri = u"aria2.addUri"_s;

Aria2Call AddUriCall(const Aria2Request& request, const QString& folder) {
  QJsonObject options{{u"dir"_s, folder}};
  if (!request.name.isEmpty()) options.insert(u"out"_s, request.name);
  if (!request.referer.isEmpty()) options.insert(u"referer"_s, request.referer);
  if (!request.cookie_header.isEmpty()) {
    options.insert(u"header"_s, QJsonArray{request.cookie_header});
  }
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
      own_aria2_(new Aria2Process(this)) {}

void Aria2Downloads::Send(const std::vector<Aria2Item>& items) {
  std::vector<Aria2Request> requests;
  for (const Aria2Item& item : items) {
    if (CanHandToAria2(item.address)) {
      requests.push_back(Aria2RequestFor(item.address, item.page, cookies_));
    }
  }
  if (requests.empty()) return;
  const QString folder = settings_.DownloadFolder();
  std::vector<Aria2Call> calls;
  for (const Aria2Request& request : requests) calls.push_back(AddUriCall(request, folder));
  // Names for the rows, in the order of the calls.
  std::vector<QString> names;
  for (const Aria2Request& request : requests) {
    names.push_back(request.name.isEmpty() ? request.url : request.name);
  }

  const auto send = [this, calls = std::move(calls), names = std::move(names), requests](
                        const Aria2Endpoint& endpoint, const QString& error) {
    if (!error.isEmpty()) {
      Say(error);
      return;
    }
    const auto add_rows = [this, endpoint, names, requests](const Aria2Reply& reply) {
      if (!reply.ok()) {
        Say(reply.error);
        return;
      }
      QString fault;
      std::vector<Aria2Request> accepted;
      for (std::size_t i = 0; i < names.size(); ++i) {
        const QJsonValue gid =
            names.size() == 1
                ? reply.result
                : MultiCallResult(reply.result.toArray().at(static_cast<qsizetype>(i)), fault);
        if (!gid.isString()) continue;
        accepted.push_back(requests[i]);
        accepted.push_back(requests[i]);
        ShowDownloadRow(window_,
                        new Aria2Row(*client_, endpoint, gid.toString(), names[i], nullptr));
      }
      if (accepted_ && !accepted.empty()) accepted_(accepted);
      if (accepted_ && !accepted.empty()) accepted_(accepted);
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
