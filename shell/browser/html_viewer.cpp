#include "shell/browser/html_viewer.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "shell/browser/browser_keys.h"
#include "shell/browser/scheme_guard.h"
#include "shell/browser/source_window.h"
#include "shell/browser/start_page.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/visible_controls.h"
#include "shell/desktop/download_manager.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// Zoom factors for the text sizes 0 to 4.
constexpr std::array<qreal, 5> kZoomForTextSize = {0.6, 0.8, 1.0, 1.2, 1.4};

constexpr const char* kBlankPage = "about:blank";
constexpr const char* kAddressCaption = "地址(URL)：";
constexpr const char* kCloseCaption = "确定";
constexpr int kAddressFieldWidth = 480;

// A click already opens such links in the one view, so these entries would only mislead.
constexpr std::array kNewViewEntries = {QWebEnginePage::OpenLinkInNewTab,
                                        QWebEnginePage::OpenLinkInNewWindow,
                                        QWebEnginePage::OpenLinkInNewBackgroundTab};

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

bool IsWebAddress(const QUrl& address) {
  return address.scheme() == u"http"_s || address.scheme() == u"https"_s;
}

// A small dialog showing `address` selected in a read-only field, so Ctrl+C copies it at once.
void ShowAddressProperties(QWidget* parent, const QUrl& address) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(FromUtf8(HtmlViewer::kPropertiesCaption));
  dialog->setWindowTitle(FromUtf8(HtmlViewer::kPropertiesCaption));
  dialog->setAttribute(Qt::WA_DeleteOnClose);

  auto* field = new QLineEdit(QString::fromLatin1(address.toEncoded()), dialog);
  field->setReadOnly(true);
  field->setMinimumWidth(kAddressFieldWidth);
  auto* close = new QPushButton(FromUtf8(kCloseCaption), dialog);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(FromUtf8(kAddressCaption), dialog));
  layout->addWidget(field);
  layout->addLayout(buttons);

  dialog->open();
  field->selectAll();
  field->setFocus();
}

// Adds an entry to `menu` that calls `act` once the menu has closed and its click is fully
// handled, not from inside it.
void AddDeferredEntry(QMenu& menu, const char* caption, QObject* context,
                      std::function<void()> act) {
  QAction* entry = menu.addAction(FromUtf8(caption));
  QObject::connect(entry, &QAction::triggered, context,
                   [context, act = std::move(act)] { QTimer::singleShot(0, context, act); });
}

}  // namespace

// The page puts every navigation request through the viewer's about-to-navigate hook.
class HtmlViewer::Page : public QWebEnginePage {
 public:
  Page(HtmlViewer& viewer, QWebEngineProfile* profile)
      : QWebEnginePage(profile != nullptr ? profile : QWebEngineProfile::defaultProfile(),
                       &viewer),
        viewer_(viewer) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type,
                               bool /*isMainFrame*/) override {
    // The start page's 打开网站 field asks for a site, not for the start page again.
    if (type == NavigationTypeFormSubmitted && OpenSiteFromStartPage(viewer_, url)) return false;
    if (!viewer_.AllowNavigation(url)) return false;
    // An outside scheme gets here only from a click (ConfineUnknownSchemes); the engine would
    // hand it to the desktop at once if accepted.
    if (!IsOutsideScheme(url)) return true;
    AskToOpenOutside(&viewer_, url);
    return false;
  }

  // A page's own dialogs show its text with reordering characters made visible.
  void javaScriptAlert(const QUrl& origin, const QString& message) override {
    QWebEnginePage::javaScriptAlert(origin, Displayable(message));
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
    return QWebEnginePage::javaScriptConfirm(origin, Displayable(message));
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_value,
                        QString* result) override {
    return QWebEnginePage::javaScriptPrompt(origin, Displayable(message),
                                            Displayable(default_value), result);
  }

 private:
  HtmlViewer& viewer_;
};

HtmlViewer::HtmlViewer(const QString& name, const HtmlViewerSettings& settings, QWidget* parent)
    : QWebEngineView(parent), settings_(settings) {
  setObjectName(name);
  auto* page = new Page(*this, settings_.profile);
  setPage(page);

  const auto size_index = static_cast<std::size_t>(
      std::clamp(settings_.text_size, 0, static_cast<int>(kZoomForTextSize.size()) - 1));
  page->setZoomFactor(kZoomForTextSize[size_index]);
  AddBrowserKeys(*this);

  QWebEngineSettings* engine = page->settings();
  // Scripts may open windows only from a click of the user: pop-up advertising stays closed.
  engine->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  // The window decides where the keyboard focus is; a page load must not take it.
  engine->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  ConfineUnknownSchemes(*engine);
  new DownloadManager(page->profile(), this);

  // Unless handled, QWebEngine drops every request for a new window, target="_blank" links
  // included. Those the user asked for open here; script pop-ups that slipped through stay shut.
  connect(page, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            if (OpenSourceWindow(*this, request)) return;
            if (request.isUserInitiated()) Navigate(request.requestedUrl());
          });

  if (!settings_.start_address.empty()) SetBrowserAddress(*this, settings_.start_address);
}

void HtmlViewer::SetAboutToNavigateHandler(AboutToNavigateHandler handler) {
  about_to_navigate_ = std::move(handler);
}

Text HtmlViewer::Address() const { return UrlToText(navigation_target_.value_or(url())); }

bool HtmlViewer::AllowNavigation(const QUrl& target) {
  if (!about_to_navigate_) return true;
  // A copy, so a handler that replaces itself or navigates again runs to its end safely.
  const AboutToNavigateHandler handler = about_to_navigate_;
  const std::optional<QUrl> outer = std::exchange(navigation_target_, target);
  const std::optional<bool> answer = handler();
  navigation_target_ = outer;
  return answer.value_or(true);
}

void HtmlViewer::Navigate(const QUrl& target) {
  const QUrl blank(QString::fromLatin1(kBlankPage));
  const QUrl address = target.isEmpty() ? blank : target;
  // QWebEngine shows the blank page without a navigation request, so acceptNavigationRequest
  // never sees it; the about-to-navigate hook is asked here instead.
  if (address == blank && !AllowNavigation(address)) return;
  load(address);
}

void HtmlViewer::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const QWebEnginePage::WebAction entry : kNewViewEntries) {
    menu->removeAction(pageAction(entry));
  }
  const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  const QUrl link = request != nullptr ? request->linkUrl() : QUrl();
  const QUrl address = link.isEmpty() ? url() : link;
  menu->addSeparator();
  // Only a web link can be converted; on any other (javascript:, magnet:, mailto:) the page can.
  const bool web_link = IsWebAddress(link);
  AddConvertEntry(*menu, web_link, web_link ? link : url());
  QAction* properties = menu->addAction(FromUtf8(kPropertiesCaption));
  connect(properties, &QAction::triggered, this,
          [this, address] { ShowAddressProperties(this, address); });
  menu->popup(event->globalPos());
}

void HtmlViewer::SetConvertHandler(ConvertHandler handler) { convert_ = std::move(handler); }

void HtmlViewer::AddConvertEntry(QMenu& menu, bool on_link, const QUrl& address) {
  if (convert_) {
    AddDeferredEntry(menu, on_link ? kConvertLinkCaption : kConvertPageCaption, this,
                     [this, address] {
                       if (convert_) convert_(UrlToText(address));
                     });
  }
  if (!on_link && convert_all_) {
    AddDeferredEntry(menu, kConvertAllCaption, this, [this] {
      if (convert_all_) convert_all_();
    });
    if (convert_all_offered_) convert_all_offered_();
  }
  if (!on_link && follow_ && IsWebAddress(address)) {
    AddDeferredEntry(menu, kFollowPageCaption, this, [this, address] {
      if (follow_) follow_(UrlToText(address));
    });
  }
}

void HtmlViewer::SetFollowHandler(FollowHandler handler) { follow_ = std::move(handler); }

void HtmlViewer::SetConvertAllHandler(ConvertAllHandler handler, ConvertAllHandler offered) {
  convert_all_ = std::move(handler);
  convert_all_offered_ = std::move(offered);
}

void SetBrowserAddress(HtmlViewer& viewer, const Text& address) {
  viewer.Navigate(TextToUrl(address));
}

}  // namespace veltrano
