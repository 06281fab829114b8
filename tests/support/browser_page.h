// The shown window with a loopback server for its browser: pages served from 127.0.0.1, loaded
// and clicked as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <string>
#include <string_view>
#include <vector>

#include "shell/browser/html_viewer.h"
#include "shell/controls/control_access.h"
#include "tests/support/html_page.h"
#include "tests/support/http_server.h"
#include "tests/support/shown_window.h"

namespace veltrano::test {

// A page that titles itself "ready" once it has been drawn twice: from then on the view hit-tests
// clicks against its layout. Clicks sent earlier may be dropped.
inline Reply ClickablePage(const std::string& body) {
  return HtmlPage(body +
                  "<script>requestAnimationFrame(() => requestAnimationFrame(() => "
                  "document.title = 'ready'));</script>");
}

// The request targets ("/path?query") of the raw request heads the server received.
inline std::vector<std::string> RequestTargets(const HttpServer& server) {
  std::vector<std::string> targets;
  for (const std::string& head : server.Requests()) {
    const std::size_t start = head.find(' ') + 1;
    targets.push_back(head.substr(start, head.find(' ', start) - start));
  }
  return targets;
}

class BrowserTest : public ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    ASSERT_TRUE(WaitForStartPage());
  }

  HtmlViewer& Viewer() { return window_.Browser(); }

  // Sends the browser to `url` and waits until that page has loaded.
  void Load(const std::string& url) {
    QSignalSpy loaded(&Viewer(), &QWebEngineView::loadFinished);
    SetBrowserAddress(Viewer(), Text(url));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !loaded.isEmpty() && Viewer().url() == QUrl(QString::fromStdString(url)); },
        kGuiTimeout.count()))
        << url;
    ASSERT_TRUE(loaded.last().first().toBool()) << url;
  }

  // Loads a ClickablePage and waits until it takes clicks.
  void LoadClickable(const std::string& url) {
    Load(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer().title() == QStringLiteral("ready"); },
                                kGuiTimeout.count()));
  }

  // Clicks `button` at `point` of the view, after moving the pointer there as a user would.
  void Click(Qt::MouseButton button, const QPoint& point) {
    QTest::mouseMove(Viewer().focusProxy(), point);
    QTest::mouseClick(Viewer().focusProxy(), button, Qt::NoModifier, point);
  }

  HttpServer server_;
};

}  // namespace veltrano::test
