#include "shell/browser/source_window.h"

#include <QEvent>
#include <QKeySequence>
#include <QObject>
#include <QShortcut>
#include <QSize>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace veltrano {
namespace {

constexpr const char* kSourceScheme = "view-source";
constexpr QSize kSourceWindowSize{720, 480};
const QKeySequence kCloseKeys[] = {QKeySequence(Qt::Key_Escape),
                                   QKeySequence(Qt::CTRL | Qt::Key_W)};

// Closes `window` when the watched window closes.
class CloseWith : public QObject {
 public:
  explicit CloseWith(QWidget& window) : QObject(&window), window_(window) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Close) window_.close();
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

bool OpenSourceWindow(QWebEngineView& viewer, QWebEngineNewWindowRequest& request) {
  const QUrl address = request.requestedUrl();
  if (address.scheme() != QString::fromLatin1(kSourceScheme)) return false;

  auto* window = new QWidget(&viewer, Qt::Window);
  window->setObjectName(QString::fromUtf8(kSourceWindowName));
  window->setWindowTitle(QString::fromUtf8(kSourceWindowName) + QStringLiteral(" - ") +
                         address.toString());
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setAttribute(Qt::WA_QuitOnClose, false);
  window->resize(kSourceWindowSize);

  auto* view = new QWebEngineView(window);
  auto* page = new QWebEnginePage(viewer.page()->profile(), view);
  view->setPage(page);
  // The engine has the source ready for the new page; taking it over asks the site nothing again.
  request.openIn(page);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);

  viewer.window()->installEventFilter(new CloseWith(*window));
  for (const QKeySequence& key : kCloseKeys) {
    QObject::connect(new QShortcut(key, window), &QShortcut::activated, window, &QWidget::close);
  }
  window->show();
  return true;
}

}  // namespace veltrano
