// A quiet word over the bottom edge of the browser view: one line of text that moves no control,
// takes no focus, no key and no click (they reach what lies under it), and fades out on its own.
// Screen readers and tests read it through its accessible name, which is the text shown.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>
#include <chrono>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace veltrano {

class Notice : public QLabel {
  Q_OBJECT

 public:
  // The notice's objectName.
  static constexpr const char* kName = "通知";
  // How long a text stands before it fades, and how long the fade takes.
  static constexpr std::chrono::milliseconds kShownFor{6000};
  static constexpr std::chrono::milliseconds kFadeTime{400};

  // Builds the notice hidden over `view`, which owns it.
  explicit Notice(QWidget& view);

  // Shows `text` at once, in place of what was shown or still waiting, and fades it out after
  // kShownFor; an empty text hides the notice as Clear does.
  void Show(const QString& text);
  // Shows `text` from `delay` on and holds it (it stands for something still going on) until the
  // next Show, ShowLater text or Clear. Several may wait at once; Show and Clear drop them all.
  void ShowLater(std::chrono::milliseconds delay, const QString& text);
  // Hides the notice and drops every text still waiting.
  void Clear();

 private:
  void Display(const QString& text);

  // Bumped by Show and Clear: a ShowLater text from before then is not shown.
  unsigned generation_ = 0;
  QTimer fade_timer_;
  QGraphicsOpacityEffect* opacity_;
  QPropertyAnimation* fade_;
};

}  // namespace veltrano
