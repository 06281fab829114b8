// "View page source" in a small window of its own, so the browser view stays on the page (and 属性
// keeps giving the page's address, not a view-source: one).
#pragma once

class QWebEngineNewWindowRequest;
class QWebEngineView;

namespace veltrano {

// The source window's objectName and the start of its title.
inline constexpr const char* kSourceWindowName = "网页源代码";

// When `request` asks for a page's source (a view-source: address), opens a new small top-level
// window owned by `viewer` that shows, as plain text, the document the viewer holds (its HTML as
// the engine has it now, after the page's scripts ran), and returns true. Nothing is asked of the
// site. The window closes with Esc, Ctrl+W or when the viewer's window closes, and never keeps the
// program running. Returns false for every other request, which is then left untouched.
bool OpenSourceWindow(QWebEngineView& viewer, QWebEngineNewWindowRequest& request);

}  // namespace veltrano
