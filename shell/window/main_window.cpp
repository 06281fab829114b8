#include "shell/window/main_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPalette>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWebEngineProfile>
#include <optional>
#include <vector>

#include "shell/aria2/aria2_downloads.h"
#include "shell/aria2/close_question.h"
#include "shell/batch/batch_run.h"
#include "shell/batch/batch_window.h"
#include "shell/browser/address_bar.h"
#include "shell/browser/browser_profile.h"
#include "shell/browser/cookie_mirror.h"
#include "shell/browser/html_viewer.h"
#include "shell/browser/notice.h"
#include "shell/browser/start_page.h"
#include "shell/browsing/browsing_data.h"
#include "shell/controls/link_drop.h"
#include "shell/conversion/actions.h"
#include "shell/desktop/download_manager.h"
#include "shell/desktop/download_words.h"
#include "shell/follow/following.h"
#include "shell/menus/aria2_menu.h"
#include "shell/menus/edit_box_menu.h"
#include "shell/menus/result_menu.h"
#include "shell/settings/application_proxy.h"
#include "shell/window/window_frame.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The product name, an ideographic space, and the credit line: who makes the tool and where to
// reach them.
const QString kCaption = u"Veltrano\u3000Veltrano 开发组 · https://veltrano.invalid/"_s;

constexpr const char* kIconSizes[] = {"16", "32", "48"};

const QString kKeywordBoxName = u"搜索关键字"_s;

template <typename Control>
Control* Place(Control* control, const QRect& geometry) {
  control->setGeometry(geometry);
  return control;
}

// The window's handler for the browser's about-to-navigate event: it answers nothing, so every
// navigation goes ahead.
std::optional<bool> LetNavigationProceed() { return std::nullopt; }

}  // namespace

MainWindow::MainWindow() {
  // Before the browser's profile is made, which reads it once. An empty setting keeps Qt's
  // system configuration, under which the engine follows the environment's proxy variables.
  UseProxySetting(settings_.values().proxy);
  setWindowTitle(kCaption);
  UseFixedLayoutFrame(*this);
  QIcon icon;
  for (const char* size : kIconSizes) {
    icon.addFile(u":/veltrano/icon-%1.png"_s.arg(QLatin1StringView(size)));
  }
  setWindowIcon(icon);
  // The button-face colour as background; the labels inherit it and paint it too.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);
  resize(kOuterSize);

  // Creation order is the tab order of the focusable controls.
  convert_button_ = Place(new Button(u"按钮1"_s, u"转换"_s, this), {927, 601, 64, 24});
  page_address_ = Place(new EditBox(u"编辑框1"_s, this), {96, 569, 896, 24});
  result_ = Place(new EditBox(u"编辑框2"_s, this), {96, 633, 896, 24});
  QWebEngineProfile* profile = MakeBrowserProfile(settings_.values().keep_browsing_data);
  browser_ = Place(
      new HtmlViewer(u"超文本浏览框1"_s,
                     {.text_size = 2, .start_address = Text(kStartAddress), .profile = profile},
                     this),
      {0, 8, 1000, 550});
  // A profile on disk must outlive the browser's page: a later child is deleted later.
  if (profile != QWebEngineProfile::defaultProfile()) profile->setParent(this);
  keyword_ = Place(new EditBox(u"编辑框3"_s, this), {8, 601, 432, 24});
  search_button_ = Place(new Button(u"按钮2"_s, u"搜索"_s, this), {447, 601, 64, 24});
  Label* page_address_label =
      Place(new Label(u"标签1"_s, u"输入页面地址："_s, this), {8, 569, 80, 24});
  Place(new Label(u"标签2"_s,
                  u"右键－>属性 复制需要下载的URL到“输入页面地址”栏后点击转换按钮。\r\n"_s, this),
        {519, 601, 400, 24});
  Label* result_label = Place(new Label(u"标签3"_s, u"真实下载地址："_s, this), {8, 633, 80, 24});

  // Screen readers announce a box by its label; the keyword box has none and gets a name.
  page_address_label->setBuddy(page_address_);
  result_label->setBuddy(result_);
  keyword_->setAccessibleName(kKeywordBoxName);
  UseEditBoxMenu(*page_address_, [this](QMenu& menu) {
    AddDownloadsEntry(menu, *this);
    AddSettingsEntry(menu, *page_address_, settings_, settings_hooks_);
  });
  InsertDroppedAddresses(*page_address_);
  cookies_ = new CookieMirror(*browser_->page()->profile()->cookieStore(), this);
  aria2_ = new Aria2Downloads(settings_, *cookies_, this);
  browsing_ = new BrowsingData(store_.Browsing(), settings_, conversions_, *aria2_, profile, this);
  UseEditBoxMenu(*result_, [this](QMenu& menu) {
    const SentLookup sent = browsing_->Lookup();
    const Aria2MenuSources aria2{*result_, conversions_, *aria2_, sent};
    if (QMenu* every = AddConversionMenus(menu, *page_address_, *result_, conversions_, sent)) {
      AddAria2DownloadAll(*every, aria2);
    }
    AddAria2Download(menu, aria2);
    following_->AddEntries(menu, conversions_);
    AddDownloadsEntry(menu, *this);
    AddSettingsEntry(menu, *result_, settings_, settings_hooks_);
  });
  UsePlainBoxMenu(*keyword_, [this](QMenu& menu) {
    AddDownloadsEntry(menu, *this);
    AddSettingsEntry(menu, *keyword_, settings_, settings_hooks_);
  });
  auto* downloads =
      new QShortcut(QKeySequence(QString::fromLatin1(download_words::kReopenKey)), this);
  connect(downloads, &QShortcut::activated, this, [this] { ShowDownloadsWindow(this); });

  browser_->SetAboutToNavigateHandler(LetNavigationProceed);
  new AddressBar(*browser_);
  ListConvertedSites(*browser_, [this] {
    std::vector<Text> pages;
    for (const ConversionRecord& record : conversions_.Recent())
      pages.push_back(record.page_address);
    return pages;
  });
  auto* notice = new Notice(*browser_);
  const SentLookup sent_among = [this](const std::vector<QString>& addresses) {
    return browsing_->SentAmong(addresses);
  };
  following_ = new Following(
      // Asked at each check, when the actions' target exists: the batch's fetch, proxy included.
      store_.Followed(), *browser_, [this] { return BatchFetchFor(*actions_); }, *aria2_, *notice,
      sent_among, settings_.values().follow_interval_hours, *this);
  settings_hooks_ = {[this] { return browsing_->Clear(); },
                     [this] { following_->SetInterval(settings_.values().follow_interval_hours); }};
  // A store file moved aside is said once, when the window is up.
  if (!store_.OpeningNotice().isEmpty()) {
    QTimer::singleShot(0, notice, [this, notice] { notice->Show(store_.OpeningNotice()); });
  }
  actions_.emplace(ActionTarget{*page_address_, *result_, *keyword_, *browser_, *cookies_,
                                conversions_, jobs_, *notice, settings_, *aria2_, sent_among});
  browser_->SetConvertHandler(
      [this](const Text& address) { ConvertBrowserAddress(*actions_, address); });
  browser_->SetConvertAllHandler([this] { ConvertEveryLink(*this, *actions_); },
                                 [this] { ReadLinksAhead(*this, *actions_); });
  connect(convert_button_, &QPushButton::clicked, this, [this] { ConvertPageAddress(*actions_); });
  connect(search_button_, &QPushButton::clicked, this, [this] { SearchKeyword(*actions_); });
}

void MainWindow::ShowCentred() {
  move(CentredPosition());
  convert_button_->setFocus();
  show();
  activateWindow();
}

QPoint MainWindow::CentredPosition() const {
  const QRect area = screen()->geometry();
  return area.topLeft() +
         QPoint((area.width() - kOuterSize.width()) / 2, (area.height() - kOuterSize.height()) / 2);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!MayCloseWithDownloads(*this, aria2_->RunningOnOwnAria2(), settings_)) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Keys reach the window only when the focused control did not use them.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A window manager's frame is known only once the manager has framed the shown window, which
  // moves the client area. From then on the frame counts in the outer size, once.
  const QSize frame = frameGeometry().size() - size();
  if (frame_fitted_ || !isVisible() || frame.isNull()) return;
  frame_fitted_ = true;
  resize(kOuterSize - frame);
  move(CentredPosition());
}

}  // namespace veltrano
