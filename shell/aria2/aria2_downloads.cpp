/*
 * Hands download addresses to aria2 and keeps one Aria2Row for each download aria2 accepts. Send
 * skips addresses already listed or still on their way and asks once for consent before any
 * magnet. Resolve then has Aria2Redirects follow redirects, and Hand builds one addUri call per
 * request. Hand sends the calls to the aria2 named in the settings, or to the program's own aria2
 * once it is ready, and adds a row for each gid that comes back. on_the_way_ holds each asked-for
 * url from Send until aria2 answers or cannot; rows_ holds pointers that turn null when their row
 * is deleted.
 */
#include "shell/aria2/aria2_downloads.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "extract/download_address.h"
#include "shell/aria2/aria2_client.h"
#include "shell/aria2/aria2_poller.h"
#include "shell/aria2/aria2_process.h"
#include "shell/aria2/aria2_redirects.h"
#include "shell/aria2/aria2_request.h"
#include "shell/aria2/aria2_row.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/visible_controls.h"
#include "shell/desktop/download_manager.h"
#include "shell/desktop/download_words.h"
#include "shell/settings/settings.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kMessageTitle = u"用 aria2 下载"_s;
const QString kAddUri = u"aria2.addUri"_s;
// The most resumed downloads listed at start; aria2c queues more only when told to.
constexpr int kMaxResumedRows = 1000;
const QString kBitTorrentTitle = u"用 BitTorrent 下载"_s;
const QString kBitTorrentQuestion =
    u"这会用 BitTorrent 连接其他用户：tracker 和其他下载者会看到你的 IP 地址，下载期间 aria2 "
    u"也会把已下载的部分上传给他们。下载完成后即停止，不做种。"_s;
const QString kGoOn = u"继续"_s;
const QString kCancel = u"取消"_s;

// `proxy`: the proxy setting, which every download goes through as the pages do; empty: aria2's
// own choice.
Aria2Call AddUriCall(const Aria2Request& request, const QString& folder, const QString& proxy) {
  // dir is always set; the other options are set only when the request has a value for them.
  QJsonObject options{{u"dir"_s, folder}};
  if (!proxy.isEmpty()) options.insert(u"all-proxy"_s, proxy);
  if (!request.name.isEmpty()) options.insert(u"out"_s, request.name);
  if (!request.referer.isEmpty()) options.insert(u"referer"_s, request.referer);
  if (!request.cookie_header.isEmpty()) {
    // aria2's header option takes a list of header lines; here the list holds only the cookie
    // line.
    options.insert(u"header"_s, QJsonArray{request.cookie_header});
  }
  // Seeding would keep uploading, and listening, after the film has arrived.
  if (request.magnet) options.insert(u"seed-time"_s, u"0"_s);
  // The parameters are the list of addresses (here one), then the options.
  return {kAddUri, {QJsonArray{request.url}, options}};
}

// One addUri's outcome inside a multicall's result: [gid] or a fault object.
QJsonValue MultiCallResult(const QJsonValue& item, QString& fault) {
  // A success is a one-element array holding the gid. A fault sets fault and returns an undefined
  // value, so after several faults only the last one's text is kept.
  if (item.isArray()) return item.toArray().first();
  fault = Aria2RefusedText(item.toObject().value(u"message"_s).toString());
  return {};
}

// A download aria2 resumed, from its tellStatus: its file's name, else its first address.
Aria2Download ResumedDownload(const Aria2Endpoint& endpoint, const QJsonObject& status) {
  const QJsonObject file = status.value(u"files"_s).toArray().first().toObject();
  const QString address =
      file.value(u"uris"_s).toArray().first().toObject().value(u"uri"_s).toString();
  const QString name = QFileInfo(file.value(u"path"_s).toString()).fileName();
  // The shown name falls back to the address when the path has no file name; own is true because
  // only the own aria2 reaches ListResumed.
  return {endpoint, status.value(u"gid"_s).toString(), name.isEmpty() ? address : name,
          address,  status.value(u"dir"_s).toString(), {QStringToText(address), {}},
          true};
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
      poller_(new Aria2Poller(*client_, this)),
      redirects_(new Aria2Redirects(cookies, this)) {
  // Resuming is only for the program's own aria2: with an aria2 address in the settings, or an
  // empty session, nothing is started here.
  if (!settings_.values().aria2_rpc.isEmpty() || !Aria2SessionHasEntries()) return;
  own_aria2_->WhenReady(settings_.DownloadFolder(),
                        [this](const Aria2Endpoint& endpoint, const QString& error) {
                          if (error.isEmpty()) {
                            ListResumed(endpoint);
                          } else {
                            Say(error);
                          }
                        });
}

// An item kept together with the request made from it, so Hand can build each row from both.
struct Aria2Downloads::Pending {
  Aria2Item item;
  Aria2Request request;
};

void Aria2Downloads::Send(const std::vector<Aria2Item>& items) {
  const QString folder = settings_.DownloadFolder();
  std::vector<Pending> pending;
  Aria2Row* listed = nullptr;
  for (const Aria2Item& item : items) {
    if (!CanHandToAria2(item.address)) continue;
    Aria2Request request = Aria2RequestFor(item.address, item.page, cookies_);
    const auto holder =
        std::find_if(rows_.begin(), rows_.end(), [&](const QPointer<Aria2Row>& row) {
          // A row holding this url for the current folder means the download exists already; only
          // the first such row is pointed out to the user.
          return row != nullptr && row->Holds(request.url, folder);
        });
    if (holder != rows_.end()) {
      if (listed == nullptr) listed = *holder;
      continue;
    }
    // Duplicates within this one batch are dropped too, and the first one is kept.
    const bool twice = std::any_of(pending.begin(), pending.end(),
                                   [&](const Pending& p) { return p.request.url == request.url; });
    // Still on its way (its question open, its redirects being followed): a second click while
    // nothing shows yet must not start it twice.
    if (twice || on_the_way_.contains(request.url)) continue;
    pending.push_back({item, std::move(request)});
  }
  // These urls are marked only after the loop, so the check above sees earlier clicks and not this
  // batch's own items.
  for (const Pending& p : pending) on_the_way_.insert(p.request.url);
  if (listed != nullptr) SayListed(listed);
  const bool magnets = std::any_of(pending.begin(), pending.end(),
                                   [](const Pending& p) { return p.request.magnet; });
  // A batch without magnets, or any batch after consent was given, skips the question.
  if (!magnets || bittorrent_agreed_) {
    Resolve(std::move(pending));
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
          [this, question, go_on, pending = std::move(pending)]() mutable {
            // Any close other than the go-on button, Escape included, counts as a refusal and
            // resets the consent, so the next magnet asks again.
            bittorrent_agreed_ = question->clickedButton() == go_on;
            // Without consent the magnets stay behind; the other downloads go.
            if (!bittorrent_agreed_) {
              std::erase_if(pending, [this](const Pending& p) {
                // Refused magnets leave on_the_way_ so that a later click can ask again.
                if (p.request.magnet) on_the_way_.remove(p.request.url);
                return p.request.magnet;
              });
            }
            Resolve(std::move(pending));
          });
  question->open();
}

void Aria2Downloads::Resolve(std::vector<Pending> pending) {
  // An empty batch, for example one whose items are all listed already, sends nothing.
  if (pending.empty()) return;
  std::vector<Aria2Request> requests;
  for (const Pending& p : pending) requests.push_back(p.request);
  // Redirects are followed through the fetch proxy; the callback gets the requests to hand to
  // aria2, and pending is kept for building the rows.
  redirects_->Resolve(std::move(requests), settings_.FetchProxy(),
                      [this, pending = std::move(pending)](std::vector<Aria2Request> handed) {
                        Hand(pending, handed);
                      });
}

void Aria2Downloads::Hand(const std::vector<Pending>& pending,
                          const std::vector<Aria2Request>& handed) {
  const QString folder = settings_.DownloadFolder();
  std::vector<Aria2Call> calls;
  const SettingsValues& values = settings_.values();
  for (const Aria2Request& request : handed) {
    // The reply is matched to the downloads below by index, so calls and pending must list their
    // requests in the same order.
    calls.push_back(AddUriCall(request, folder, values.proxy));
  }
  // What each row knows of its download, in the order of the calls; the gid comes with the reply.
  // A row holds the address as asked, so that asking again finds it wherever it redirects.
  std::vector<Aria2Download> downloads;
  std::vector<Aria2Request> requests;
  // An empty aria2_rpc setting means the program's own aria2; each row records which one holds it.
  const bool own = values.aria2_rpc.isEmpty();
  for (const Pending& p : pending) {
    const Aria2Request& request = p.request;
    // endpoint and gid stay empty until aria2 replies; the shown name falls back to the url.
    downloads.push_back({{},
                         {},
                         request.name.isEmpty() ? request.url : request.name,
                         request.url,
                         folder,
                         p.item,
                         own});
    requests.push_back(request);
  }

  // send gets either an endpoint with an empty error, or an error when no aria2 could be reached;
  // it holds copies of calls, downloads and requests so that it can run later.
  const auto send = [this, calls = std::move(calls), downloads = std::move(downloads), requests](
                        const Aria2Endpoint& endpoint, const QString& error) {
    // Once aria2 has answered or cannot, the rows (or the message) say where each address is.
    const auto arrived = [this, requests] {
      for (const Aria2Request& request : requests) on_the_way_.remove(request.url);
    };
    if (!error.isEmpty()) {
      arrived();
      Say(error);
      return;
    }
    const auto add_rows = [this, endpoint, downloads, requests, arrived](const Aria2Reply& reply) {
      arrived();
      if (!reply.ok()) {
        Say(reply.error);
        return;
      }
      QString fault;
      std::vector<Aria2Request> accepted;
      for (std::size_t i = 0; i < downloads.size(); ++i) {
        // A single call's result is the gid itself; a multicall's result has one entry per call,
        // read at index i.
        const QJsonValue gid =
            downloads.size() == 1
                ? reply.result
                : MultiCallResult(reply.result.toArray().at(static_cast<qsizetype>(i)), fault);
        // A refused call gets no row; its refusal is shown once, after the loop.
        if (!gid.isString()) continue;
        accepted.push_back(requests[i]);
        Aria2Download download = downloads[i];
        download.endpoint = endpoint;
        download.gid = gid.toString();
        AddRow(std::move(download));
      }
      // Accepted gets the requests as they were asked, before any redirect.
      if (!accepted.empty()) emit Accepted(accepted);
      if (!fault.isEmpty()) Say(fault);
    };
    if (calls.size() == 1) {
      // A single call goes out on its own and more than one go as a single multicall, which
      // matches how the gids are read above.
      client_->Call(endpoint, calls.front().first, calls.front().second, this, add_rows);
    } else {
      client_->MultiCall(endpoint, calls, this, add_rows);
    }
  };

  if (!own) {
    // A configured aria2 is called at once with its address and secret.
    send({QUrl(values.aria2_rpc), values.aria2_secret}, {});
  } else {
    // The own aria2 may still be starting; send runs with its endpoint, or with the error if it
    // cannot start.
    own_aria2_->WhenReady(folder, send);
  }
}

// Rows already deleted are skipped, and so are rows on an aria2 named in the settings.
int Aria2Downloads::RunningOnOwnAria2() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [](const QPointer<Aria2Row>& row) {
        return row != nullptr && row->Download().own && row->Running();
      }));
}

Aria2Row* Aria2Downloads::AddRow(Aria2Download download) {
  // Pointers to deleted rows are pruned here, so rows_ does not keep growing with them.
  std::erase_if(rows_, [](const QPointer<Aria2Row>& row) { return row == nullptr; });
  auto* row = new Aria2Row(*client_, std::move(download), nullptr);
  rows_.emplace_back(row);
  connect(row, &Aria2Row::RetryRequested, this, [this, row] { Retry(row); });
  connect(row, &Aria2Row::Completed, this, [this, row] {
    const Aria2Download& done = row->Download();
    emit Completed({done.address, done.name,
                    QString::fromLatin1(RefererAddress(done.item.page.bytes())), {}, false});
  });
  poller_->Follow(row);
  ShowDownloadRow(window_, row);
  return row;
}

void Aria2Downloads::Retry(Aria2Row* row) {
  // The item is copied out before the row is scheduled for deletion.
  const Aria2Item item = row->Download().item;
  // aria2 forgets the failed attempt; the new one gets a row of its own at the top.
  client_->Call(row->Download().endpoint, u"aria2.removeDownloadResult"_s, {row->Download().gid},
                this, [](const Aria2Reply&) {});
  row->deleteLater();
  Send({item});
}

void Aria2Downloads::ListResumed(const Aria2Endpoint& endpoint) {
  // Stopped ones too: a download that could not go on (its server refused to resume it) has
  // already failed by now, and must show with its reason and 重试 rather than vanish.
  const std::vector<Aria2Call> calls{
      {u"aria2.tellActive"_s, {Aria2StatusKeys()}},
      {u"aria2.tellWaiting"_s, {0, kMaxResumedRows, Aria2StatusKeys()}},
      {u"aria2.tellStopped"_s, {0, kMaxResumedRows, Aria2StatusKeys()}}};
  client_->MultiCall(endpoint, calls, this, [this, endpoint](const Aria2Reply& reply) {
    if (!reply.ok()) {
      Say(reply.error);
      return;
    }
    // Oldest first, so that the newest ends at the top as when they were sent.
    std::vector<QJsonObject> resumed;
    for (const QJsonValue& list : reply.result.toArray()) {
      // Each multicall entry is [result], so first() unwraps it to that call's list of statuses.
      for (const QJsonValue& status : list.toArray().first().toArray()) {
        resumed.push_back(status.toObject());
      }
    }
    for (auto status = resumed.rbegin(); status != resumed.rend(); ++status) {
      Aria2Download download = ResumedDownload(endpoint, *status);
      const bool listed =
          std::any_of(rows_.begin(), rows_.end(), [&](const QPointer<Aria2Row>& row) {
            return row != nullptr && row->Download().gid == download.gid;
          });
      // A status with no gid, or one whose gid a row already shows, gets no new row.
      if (download.gid.isEmpty() || listed) continue;
      // The new row is filled from the status at once instead of waiting for the poller.
      AddRow(std::move(download))->Show(*status);
    }
  });
}

void Aria2Downloads::SayListed(Aria2Row* row) {
  auto* message = new QMessageBox(
      QMessageBox::Information, kMessageTitle,
      QString::fromUtf16(download_words::kAlreadyListed).arg(Displayable(row->Download().name)),
      QMessageBox::Ok, window_);
  message->setObjectName(QString::fromUtf8(kAria2ListedName));
  // Plain text, so a name that holds markup is shown as typed.
  message->setTextFormat(Qt::PlainText);
  message->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* show =
      message->addButton(QString::fromUtf16(download_words::kShowRow), QMessageBox::AcceptRole);
  show->setObjectName(QString::fromUtf8(kAria2ShowRowName));
  // A QPointer, because the row may be gone by the time the button is clicked.
  connect(show, &QPushButton::clicked, this, [this, row = QPointer<Aria2Row>(row)] {
    if (row != nullptr) ShowDownloadsWindow(window_, row);
  });
  message->open();
}

// Shows text in a warning box that does not block the caller and deletes itself when closed.
void Aria2Downloads::Say(const QString& text) {
  auto* message =
      new QMessageBox(QMessageBox::Warning, kMessageTitle, text, QMessageBox::Ok, window_);
  message->setObjectName(QString::fromUtf8(kAria2MessageName));
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->open();
}

}  // namespace veltrano
