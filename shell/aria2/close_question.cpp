/*
 * Asks over the window, in a modal message box, whether it may close while downloads run, and
 * passes a ticked 不再询问 to the settings with the answer 关闭.
 */
#include "shell/aria2/close_question.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "shell/desktop/download_words.h"
#include "shell/settings/settings.h"

namespace veltrano {

namespace words = download_words;

bool MayCloseWithDownloads(QWidget& window, int running, Settings& settings) {
  // No question at all when nothing runs or the user turned the question off.
  if (running == 0 || !settings.values().ask_on_close) return true;
  const QString name = QString::fromUtf8(kCloseQuestionName);
  // A question already open under this window means a repeated close request; refusing it keeps to
  // a single dialog and leaves the first one to decide.
  if (window.findChild<QMessageBox*>(name) != nullptr) return false;
  QMessageBox question(QMessageBox::Question, QString::fromUtf16(words::kCloseTitle),
                       QString::fromUtf16(words::kCloseQuestion).arg(running),
                       QMessageBox::NoButton, &window);
  question.setObjectName(name);
  QPushButton* close =
      question.addButton(QString::fromUtf16(words::kClose), QMessageBox::AcceptRole);
  QPushButton* stay =
      question.addButton(QString::fromUtf16(words::kDoNotClose), QMessageBox::RejectRole);
  question.setDefaultButton(close);
  question.setEscapeButton(stay);
  auto* never = new QCheckBox(QString::fromUtf16(words::kDoNotAskAgain), &question);
  question.setCheckBox(never);
  question.exec();
  // Anything but 关闭, including Esc or closing the box, means the window stays open.
  if (question.clickedButton() != close) return false;
  // The tick counts only together with 关闭; ticked with 不关闭 it is ignored.
  if (never->isChecked()) {
    SettingsValues values = settings.values();
    values.ask_on_close = false;
    // Not written: the window closes all the same, and asks again next time.
    (void)settings.Change(values);
  }
  return true;
}

}  // namespace veltrano
