#include "shell/browser/browser_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWebEngineView>
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>

#include "shell/browser/find_bar.h"

namespace veltrano {
namespace {

// The zoom steps, as browsers offer them; the engine takes 0.25 to 5.
constexpr std::array<qreal, 17> kZoomLadder = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// Factors closer than this are the same step: the engine hands back what it was given rounded.
constexpr qreal kSameZoom = 0.005;

qreal NextZoomIn(qreal current) {
  const auto* step = std::find_if(kZoomLadder.begin(), kZoomLadder.end(),
                                  [&](qreal zoom) { return zoom > current + kSameZoom; });
  return step == kZoomLadder.end() ? current : *step;
}

qreal NextZoomOut(qreal current) {
  const auto step = std::find_if(kZoomLadder.rbegin(), kZoomLadder.rend(),
                                 [&](qreal zoom) { return zoom < current - kSameZoom; });
  return step == kZoomLadder.rend() ? current : *step;
}

void AddKeys(QWebEngineView& viewer, std::initializer_list<QKeyCombination> keys,
             const std::function<void()>& job) {
  for (const QKeyCombination key : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key), &viewer);
    // The page itself is a child widget of the view and holds the focus while it is used.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &viewer, job);
  }
}

}  // namespace

void AddBrowserKeys(QWebEngineView& viewer) {
  QWebEngineView* view = &viewer;
  const qreal start_zoom = viewer.zoomFactor();
  auto* find_bar = new FindBar(viewer);

  AddKeys(viewer, {Qt::ALT | Qt::Key_Left}, [view] { view->back(); });
  AddKeys(viewer, {Qt::ALT | Qt::Key_Right}, [view] { view->forward(); });
  AddKeys(viewer, {QKeyCombination(Qt::Key_F5), Qt::CTRL | Qt::Key_R}, [view] { view->reload(); });
  AddKeys(viewer, {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal},
          [view] { view->setZoomFactor(NextZoomIn(view->zoomFactor())); });
  AddKeys(viewer, {Qt::CTRL | Qt::Key_Minus},
          [view] { view->setZoomFactor(NextZoomOut(view->zoomFactor())); });
  AddKeys(viewer, {Qt::CTRL | Qt::Key_0}, [view, start_zoom] { view->setZoomFactor(start_zoom); });
  AddKeys(viewer, {Qt::CTRL | Qt::Key_F}, [find_bar] { find_bar->Open(); });
}

}  // namespace veltrano
