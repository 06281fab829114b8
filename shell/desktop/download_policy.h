// Which downloads a browser view may ask about. A page can start downloads from a script in a
// loop, each of which would open a save dialog that takes the keyboard; only the user's own click
// or key press in the view (its menus included) may open one, one dialog for each such gesture
// on the page where it was made, and none while another is open. Downloads without a gesture are
// refused without a dialog, as script pop-ups are.
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace veltrano {

class DownloadPolicy : public QObject {
 public:
  // How long after a click or key press a download may still be the one it started: long enough
  // for a slow server's answer to a click on a link.
  static constexpr qint64 kGestureLifetimeMs = 10000;

  // Watches the user's clicks and key presses in `view` and its menus; must not outlive `view`.
  explicit DownloadPolicy(QWidget& view);

  // Whether a download requested now may show a save dialog: the user clicked or pressed a key in
  // the view within kGestureLifetimeMs, no other download took that gesture, and no save dialog
  // is open. A true answer takes the gesture.
  bool MayAsk();

  // Drops a gesture not yet taken: the view went on to another page, which did not earn it.
  void ForgetGesture() { since_gesture_.invalidate(); }

  // Marks a save dialog open (MayAsk answers false) until EndAsking.
  void BeginAsking() { asking_ = true; }
  void EndAsking() { asking_ = false; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InView(const QObject* object) const;

  QWidget& view_;
  QElapsedTimer since_gesture_;  // invalid when there is no gesture left to take
  bool asking_ = false;
};

}  // namespace veltrano
