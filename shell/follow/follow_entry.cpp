/*
 * Turns a follow request into a notice: FollowPage asks the store to follow an address and maps
 * each outcome to a status text naming the page by its title, else its address. AddFollowEntry
 * adds the entry to the result box's menu, bound to the page of the latest conversion.
 */
#include "shell/follow/follow_entry.h"

#include <QAction>
#include <QMenu>

#include "shell/browser/html_viewer.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/visible_controls.h"
#include "shell/conversion/conversion_history.h"
#include "shell/store/followed_pages.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kFollowed = u"已关注：%1（关注列表：Ctrl+Shift+F）"_s;
const QString kAlreadyFollowed = u"已在关注列表中：%1"_s;
const QString kListFull = u"关注列表已满：最多关注 %1 个页面"_s;
const QString kNotStored = u"未能关注：存储无法写入"_s;

}  // namespace

QString FollowPage(FollowedPages& pages, const Text& address, const QString& title) {
  // Displayable is applied before the name goes into a notice; an empty title names the page by
  // its address.
  const QString name = Displayable(title.isEmpty() ? TextToQString(address) : title);
  switch (pages.Follow(address, title)) {
    case FollowOutcome::kFollowed:
      return kFollowed.arg(name);
    case FollowOutcome::kAlreadyFollowed:
      return kAlreadyFollowed.arg(name);
    case FollowOutcome::kListFull:
      return kListFull.arg(kMaxFollowedPages);
    case FollowOutcome::kNotStored:
      return kNotStored;
  }
  // Reached only if Follow returns a value none of the cases name; it reads as a store failure.
  return kNotStored;
}

void AddFollowEntry(QMenu& menu, const ConversionHistory& history, FollowedPages& pages,
                    const std::function<void(const QString&)>& say) {
  QAction* follow = menu.addAction(QString::fromUtf8(HtmlViewer::kFollowPageCaption));
  follow->setObjectName(QString::fromUtf8(kFollowPageName));
  // The page just converted: only a conversion that gave a list is one to follow.
  const bool converted = !history.LastEntries().empty() && !history.Recent().empty();
  follow->setEnabled(converted);
  if (!converted) return;
  // Copied into the handler now, so a later conversion before the click does not change which page
  // is followed.
  const Text page = history.Recent().front().page_address;
  QObject::connect(follow, &QAction::triggered, &menu,
                   [&pages, page, say] { say(FollowPage(pages, page, {})); });
}

}  // namespace veltrano
