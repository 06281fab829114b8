// The start page's 打开网站 field and its list of this run's sites, through the real window:
// typed into and clicked as a user would, with sites served from loopback addresses.
#include "shell/browser/start_page.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVariant>
#include <string>
#include <vector>

#include "shell/controls/control_access.h"
#include "tests/support/browser_page.h"
#include "tests/support/film_page.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::HtmlPage;
using test::HttpResponse;
using test::kGuiTimeout;
using test::Reply;

class StartPageTest : public test::BrowserTest {
 protected:
  // What `script` gives on the page shown, or an invalid QVariant when it never answered.
  QVariant Evaluate(const QString& script) {
    QVariant result;
    bool answered = false;
    Viewer().page()->runJavaScript(script, [&](const QVariant& value) {
      result = value;
      answered = true;
    });
    (void)QTest::qWaitFor([&] { return answered; }, kGuiTimeout.count());
    return result;
  }

  // The centre of the element `selector` picks on the page, in the view's coordinates.
  QPoint CentreOf(const char* selector) {
    const QVariantList box =
        Evaluate(
            u"(() => { const r = document.querySelector('%1').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()"_s.arg(
                QString::fromUtf8(selector)))
            .toList();
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
  }

  // The texts of the listed sites, in order.
  QStringList ListedSites() {
    return Evaluate(u"[...document.querySelectorAll('#sites a')].map(a => a.textContent)"_s)
        .toStringList();
  }

  // Converts `address` as if typed into 编辑框1 and 转换 clicked.
  void Convert(const std::string& address) {
    SetEditText(window_.PageAddressBox(), Text(address));
    QTest::mouseClick(&window_.ConvertButton(), Qt::LeftButton);
  }
};

TEST_F(StartPageTest, OpenSiteFieldShowsTheTypedSiteAndLeavesTheBoxesAlone) {
  server_.Serve("/", HtmlPage("<title>home</title>"));
  const std::string home = server_.Url("/");
  std::vector<std::string> asked;
  Viewer().SetAboutToNavigateHandler([&]() -> std::optional<bool> {
    asked.emplace_back(Viewer().Address().bytes());
    return std::nullopt;
  });
  SetEditText(window_.ResultBox(), Text("ftp://kept.example/a.mkv"));

  Click(Qt::LeftButton, CentreOf("#site"));
  TypeText(Viewer().focusProxy(), u"  "_s + QString::fromStdString(home.substr(7)) + u" "_s);
  PressKey(Qt::Key_Return);

  ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == u"home"_s; }, kGuiTimeout.count()));
  EXPECT_EQ(Viewer().url(), QUrl(QString::fromStdString(home)));
  // The form's own submission never counted as a navigation: only the site's did.
  EXPECT_EQ(asked, std::vector<std::string>{home});
  EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text());
  EXPECT_EQ(GetEditText(window_.ResultBox()), Text("ftp://kept.example/a.mkv"));
}

TEST_F(StartPageTest, ListsTheSitesOfThisRunsConversions) {
  // Nothing converted yet: no list, and no heading for one.
  EXPECT_EQ(ListedSites(), QStringList());
  EXPECT_FALSE(Evaluate(u"document.getElementById('sites-part').offsetHeight > 0"_s).toBool());

  test::HttpServer other("127.0.0.2");
  test::HttpServer failing("127.0.0.3");
  for (test::HttpServer* site : {&server_, &other}) {
    site->Serve("/film/1.html", Reply::Close(HttpResponse("200 OK", test::kFilmPage)));
    site->Serve("/film/2.html", Reply::Close(HttpResponse("200 OK", test::kFilmPage)));
  }
  Convert(server_.Url("/film/1.html"));
  Convert(other.Url("/film/1.html"));
  Convert(server_.Url("/film/2.html"));
  Convert(failing.Url("/nothing"));  // gave no address: its site is not one to come back to
  ASSERT_EQ(window_.Conversions().Recent().size(), 3u);

  Load(MainWindow::kStartAddress);
  const QString first = QString::fromStdString(server_.Url("/"));
  const QStringList expected{first, QString::fromStdString(other.Url("/"))};
  // The list is filled once the page has loaded.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ListedSites() == expected; }, kGuiTimeout.count()))
      << ListedSites().join(u' ').toStdString();

  server_.Serve("/", HtmlPage("<title>home</title>"));
  Click(Qt::LeftButton, CentreOf("#sites a"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == u"home"_s; }, kGuiTimeout.count()));
  EXPECT_EQ(Viewer().url(), QUrl(first));
}

}  // namespace
}  // namespace veltrano
