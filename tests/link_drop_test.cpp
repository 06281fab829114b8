// Drops on 编辑框1 through the real window: the drag events a drag from the browser (or a file
// manager) brings, delivered to the box where the pointer lets go.
#include "shell/controls/link_drop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "tests/support/shown_window.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

using LinkDropTest = test::ShownWindowTest;

// Drags `data` over `box` and lets go at `at`; returns whether the box took the drop.
bool Drop(QWidget& box, QMimeData& data, QPoint at) {
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &drop);
  return drop.isAccepted();
}

TEST_F(LinkDropTest, ADroppedLinkGivesItsAddress) {
  const struct {
    const char* name;
    QList<QUrl> urls;
    QString text;
    QString after;  // 编辑框1 after the drop on "page " at its end
  } kRows[] = {
      {"a link from the browser: address and words",
       {QUrl(u"http://127.0.0.1:8140/film/1.html"_s)},
       u"下载地址1"_s,
       u"page http://127.0.0.1:8140/film/1.html"_s},
      {"an address with spaces and Chinese, encoded as the menu's entries give it",
       {QUrl(u"http://127.0.0.1:8140/电影 1.html"_s)},
       u"电影"_s,
       u"page http://127.0.0.1:8140/%E7%94%B5%E5%BD%B1%201.html"_s},
      {"addresses alone, as from a file manager: the first",
       {QUrl(u"http://127.0.0.1:8140/a"_s), QUrl(u"http://127.0.0.1:8140/b"_s)},
       u""_s,
       u"page http://127.0.0.1:8140/a"_s},
      {"plain text: the box's own handling", {}, u"typed words"_s, u"page typed words"_s},
  };
  EditBox& box = Box("编辑框1");
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    box.setText(u"page "_s);
    QMimeData data;
    if (!row.urls.isEmpty()) data.setUrls(row.urls);
    if (!row.text.isEmpty()) data.setText(row.text);

    EXPECT_TRUE(Drop(box, data, QPoint(box.width() - 4, box.height() / 2)));

    EXPECT_EQ(box.text(), row.after);
  }
}

}  // namespace
}  // namespace veltrano
