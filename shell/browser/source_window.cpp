/*
 * Shows a page's source in a top-level window of its own: a view-source: new-window request gets a
 * read-only, unwrapped, fixed-width text box filled from the viewer's current HTML. The window is
 * owned by the viewer and deleted when closed. Esc, Ctrl+W or a close of the viewer's top-level
 * window closes it.
 */
#include "shell/browser/source_window.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeySequence>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QSize>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "shell/controls/visible_controls.h"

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

  // Returning false lets the watched window close as usual. CloseWith is a child of the source
  // window, so deleting that window also ends the watch.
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

  // Qt::Window makes it top-level while the viewer stays its parent, so it is deleted with the
  // viewer if not closed before.
  auto* window = new QWidget(&viewer, Qt::Window);
  window->setObjectName(QString::fromUtf8(kSourceWindowName));
  window->setWindowTitle(QString::fromUtf8(kSourceWindowName) + QStringLiteral(" - ") +
                         Displayable(address.toString()));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setAttribute(Qt::WA_QuitOnClose, false);
  window->resize(kSourceWindowSize);

  auto* text = new QPlainTextEdit(window);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The engine's own copy of the document. Opening the view-source: address would fetch the page
  // again, and a site can answer a second request (of a no-store page, say) with another source.
  viewer.page()->toHtml([text = QPointer(text)](const QString& html) {
    // The HTML arrives later; if the window was closed and deleted meanwhile, the guarded pointer
    // is null and nothing is set.
    if (text != nullptr) text->setPlainText(Displayable(html));
  });
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text);

  // The filter goes on the viewer's top-level window, the one the user closes, not on the viewer
  // itself.
  viewer.window()->installEventFilter(new CloseWith(*window));
  for (const QKeySequence& key : kCloseKeys) {
    QObject::connect(new QShortcut(key, window), &QShortcut::activated, window, &QWidget::close);
  }
  window->show();
  return true;
}

}  // namespace veltrano
