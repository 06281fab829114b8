// HtmlViewer: the embedded browser, a QWebEngineView with the settings and the about-to-navigate
// hook the window relies on.
//
// - Every navigation (typed, link, redirect, form, frame) first asks the about-to-navigate
//   handler; while it runs, Address() gives the navigation's target.
// - A link the user clicks that asks for a new window opens in this view; a new window that a
//   script opens without a click of the user is blocked. Links with schemes the view cannot show
//   go to the desktop's handler only when clicked and after the user agrees (shell/scheme_guard.h).
//   A page's source opens in a window of its own (see OpenSourceWindow). The start page's
//   打开网站 form opens the typed site (see OpenSiteFromStartPage).
// - Downloads the user started ask where to save and are listed in a small window
//   (shell/desktop/download_manager.h); those a script starts on its own are refused.
// - The context menu keeps QWebEngine's standard entries except those opening a link in a new tab
//   or window, and adds "属性" (Properties): a small dialog with the address of the link under the
//   pointer, or of the page, ready to copy. With a convert handler set, "转换此链接(&Z)" on an
//   http or https link, or "转换此页(&Z)" elsewhere (other links included), hands the link's or
//   the page's address to the handler; with a convert-all handler set, "转换本页所有链接(&L)"
//   beside 转换此页 calls it; with a follow handler set, "关注此页(&F)" on a web page hands the
//   page's address to it.
// - The browser's own keys and find bar: see AddBrowserKeys.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <optional>

#include "shell/controls/control_access.h"
#include "text/text.h"

class QMenu;
class QWebEngineProfile;

namespace veltrano {

struct HtmlViewerSettings {
  // 0 (最小, smallest) to 4 (最大, largest); 2 (中等, medium) shows pages at 100 %.
  int text_size = 2;
  // There is no offline or silent mode: the view always loads from the network, and shows a
  // page's own JavaScript dialogs (alert, confirm, prompt) as QWebEngine does, their reordering
  // characters made visible.
  // Navigated to when the viewer is created, unless empty.
  Text start_address;
  // The profile pages load in, which must outlive the viewer; null: the engine's default, in
  // memory (see MakeBrowserProfile).
  QWebEngineProfile* profile = nullptr;
};

class HtmlViewer : public QWebEngineView {
  Q_OBJECT

 public:
  // The handler's answer: false vetoes the navigation; true or no value lets it go ahead.
  using AboutToNavigateHandler = std::function<std::optional<bool>()>;

  // The title of the properties dialog and of its context menu entry; the dialog's objectName.
  static constexpr const char* kPropertiesCaption = "属性";

  // Given the address a convert entry of the context menu was chosen for, fully encoded.
  using ConvertHandler = std::function<void(const Text& address)>;

  static constexpr const char* kConvertLinkCaption = "转换此链接(&Z)";
  static constexpr const char* kConvertPageCaption = "转换此页(&Z)";

  // Called when every link of the page shown is to be converted.
  using ConvertAllHandler = std::function<void()>;
  static constexpr const char* kConvertAllCaption = "转换本页所有链接(&L)";

  // Given the address of the page shown, fully encoded, when the user follows it.
  using FollowHandler = std::function<void(const Text& address)>;
  static constexpr const char* kFollowPageCaption = "关注此页(&F)";

  // Applies the settings and starts navigating to the start address, if any.
  HtmlViewer(const QString& name, const HtmlViewerSettings& settings, QWidget* parent);

  const HtmlViewerSettings& ViewerSettings() const { return settings_; }

  // Replaces the handler; an empty one lets every navigation go ahead.
  void SetAboutToNavigateHandler(AboutToNavigateHandler handler);

  // Replaces the handler of the context menu's convert entry; an empty one removes the entry.
  void SetConvertHandler(ConvertHandler handler);

  // Replaces the handler of the context menu's convert-all entry; an empty one removes the entry.
  // `offered`, when given, is called each time a menu shows the entry, before it is chosen.
  void SetConvertAllHandler(ConvertAllHandler handler, ConvertAllHandler offered = {});

  // Replaces the handler of the context menu's follow entry; an empty one removes the entry.
  void SetFollowHandler(FollowHandler handler);

  // During the about-to-navigate handler the target of the navigation being decided, otherwise
  // the address of the page shown (or being loaded), fully encoded.
  Text Address() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class Page;
  friend void SetBrowserAddress(HtmlViewer& viewer, const Text& address);

  bool AllowNavigation(const QUrl& target);
  void AddConvertEntry(QMenu& menu, bool on_link, const QUrl& address);
  void Navigate(const QUrl& target);

  HtmlViewerSettings settings_;
  AboutToNavigateHandler about_to_navigate_;
  ConvertHandler convert_;
  ConvertAllHandler convert_all_;
  ConvertAllHandler convert_all_offered_;
  FollowHandler follow_;
  // Set only while the about-to-navigate handler runs.
  std::optional<QUrl> navigation_target_;
};

}  // namespace veltrano
