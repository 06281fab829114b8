// 关注此页: adds a page to the 关注 list, from the browser's page menu or from the result box's
// menu for the page just converted. Following is the user's own act, so it is stored whatever
// the setting that keeps browsing data says.
#pragma once

#include <QString>
#include <functional>

#include "text/text.h"

class QMenu;

namespace veltrano {

class ConversionHistory;
class FollowedPages;

// The result box's entry's objectName, for tests and accessibility tools; its caption is the
// browser's (HtmlViewer::kFollowPageCaption).
inline constexpr const char* kFollowPageName = "关注此页";

// Follows `address` (fully encoded) under `title` and returns the notice saying how it went.
QString FollowPage(FollowedPages& pages, const Text& address, const QString& title);

// 关注此页(&F) in the result box's menu: follows the page of the last conversion, if it gave a
// list; disabled otherwise. `say` shows the outcome.
void AddFollowEntry(QMenu& menu, const ConversionHistory& history, FollowedPages& pages,
                    const std::function<void(const QString&)>& say);

}  // namespace veltrano
