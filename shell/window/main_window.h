// The tool's one window and its nine controls.
//
// The browser 超文本浏览框1 fills the top; below it the page-address box 编辑框1, the keyword box
// 编辑框3 with its Search button 按钮2 (搜索), the usage hint, the Convert button 按钮1 (转换) and
// the result box 编辑框2 (真实下载地址). A click on a button runs one action from start to end;
// the actions reach the boxes and the browser only through the control access
// (shell/control_access.h), and the Convert action calls the link extraction, which knows nothing
// of the window, on a thread of its own with the browser's cookies (shell/conversion_job.h,
// shell/cookie_mirror.h). The browser's context menu converts a link or the page shown as if its
// address had been typed into 编辑框1 and 转换 clicked, or every link of the page in a batch
// window of its own (shell/batch/batch_window.h). The result box's menu offers every address
// of the last converted list and this run's conversions (shell/result_menu.h). Ctrl+L opens an
// address bar over the browser (shell/browser/address_bar.h); a notice over the browser's bottom
// edge says how a conversion went (shell/browser/notice.h).
//
// The controls sit at fixed places in the client area and keep them when the window is resized.
// Esc closes the window from any control that does not use the key itself; Enter does nothing.
// While the window's own aria2c has downloads running, closing asks first
// (shell/aria2/close_question.h). Ctrl+J, or 下载 in the boxes' menus, reopens the 下载 window.
// How the caption bar looks while the window is inactive is the window manager's affair on Linux.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "shell/controls/controls.h"
#include "shell/conversion/action_target.h"
#include "shell/conversion/conversion_history.h"
#include "shell/conversion/conversion_job.h"
#include "shell/settings/settings.h"
#include "shell/settings/settings_dialog.h"
#include "shell/store/store.h"

class QCloseEvent;
class QKeyEvent;
class QMoveEvent;

namespace veltrano {

class Aria2Downloads;
class BrowsingData;
class CookieMirror;
class Following;
class HtmlViewer;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The window's outer size, its frame included where the window manager draws one.
  static constexpr QSize kOuterSize{1006, 695};
  // The address the browser opens at start: the start page built into the program.
  static constexpr const char* kStartAddress = "qrc:/veltrano/start.html";

  // Builds the window hidden, then its controls in a fixed order; the browser starts loading the
  // start page at once.
  MainWindow();

  // Shows the window centred on its screen with the focus on the Convert button.
  void ShowCentred();

  Button& ConvertButton() { return *convert_button_; }  // 按钮1
  EditBox& PageAddressBox() { return *page_address_; }  // 编辑框1
  EditBox& ResultBox() { return *result_; }             // 编辑框2
  HtmlViewer& Browser() { return *browser_; }           // 超文本浏览框1
  EditBox& KeywordBox() { return *keyword_; }           // 编辑框3
  Button& SearchButton() { return *search_button_; }    // 按钮2
  // The browser's cookies, for the Convert action's own fetch.
  const CookieMirror& BrowserCookies() const { return *cookies_; }
  // The last conversion's list and this run's conversions, for the result box's menu.
  ConversionHistory& Conversions() { return conversions_; }
  // The user's settings, read when the window was built.
  Settings& UserSettings() { return settings_; }
  // Where downloads go to aria2, and what of them is running.
  Aria2Downloads& Downloads() { return *aria2_; }
  // What outlives a run: the 关注 list, and browsing data when the user keeps it.
  Store& WindowStore() { return store_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QPoint CentredPosition() const;

  Button* convert_button_;
  EditBox* page_address_;
  EditBox* result_;
  HtmlViewer* browser_;
  EditBox* keyword_;
  Button* search_button_;
  CookieMirror* cookies_;
  Aria2Downloads* aria2_;
  ConversionHistory conversions_;
  Settings settings_;
  Store store_{StoreFilePath()};
  Following* following_;
  BrowsingData* browsing_;
  // What the 设置 dialog does beyond the settings file: 清除浏览数据, a new check interval.
  SettingsHooks settings_hooks_;
  ConversionJobs jobs_{*this};
  // Built once the controls exist; what the actions reach of the window.
  std::optional<ActionTarget> actions_;
  // Whether the outer size has been fitted to a window-manager frame.
  bool frame_fitted_ = false;
};

}  // namespace veltrano
