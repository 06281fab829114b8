#include "shell/controls/box_undo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QObject>
#include <algorithm>

#include "shell/controls/qt_text.h"

namespace veltrano {
namespace {

const QKeySequence kRedoKey(Qt::CTRL | Qt::Key_Y);

bool IsRedoKey(const QKeyEvent& event) { return QKeySequence(event.keyCombination()) == kRedoKey; }

// Claims the key before any shortcut and redoes on its press; every other key passes untouched.
class RedoKeyFilter : public QObject {
 public:
  explicit RedoKeyFilter(QLineEdit& box) : QObject(&box), box_(box) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const bool key_event =
        event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (!key_event || !IsRedoKey(*static_cast<QKeyEvent*>(event)) || box_.isReadOnly()) {
      return false;
    }
    event->accept();
    if (event->type() == QEvent::ShortcutOverride) return false;
    box_.redo();
    return true;
  }

 private:
  QLineEdit& box_;
};

}  // namespace

void ExactTexts::Remember(const QString& shown, const Text& text) {
  std::erase_if(texts_, [&](const auto& entry) { return entry.first == shown; });
  if (QStringToText(shown) == text) return;
  texts_.emplace_front(shown, text);
  if (texts_.size() > kLimit) texts_.pop_back();
}

std::optional<Text> ExactTexts::Find(const QString& shown) const {
  const auto found = std::find_if(texts_.begin(), texts_.end(),
                                  [&](const auto& entry) { return entry.first == shown; });
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}

void ReplaceUndoably(QLineEdit& box, const QString& text) {
  if (box.text() == text) return;
  // QLineEdit undoes runs of insertions and of removals together unless a step was closed in
  // between; only a cursor move or clear() closes one. clear() on an empty box changes nothing
  // else.
  if (box.text().isEmpty()) box.clear();
  box.selectAll();
  box.insert(text);
  if (text.isEmpty()) {
    box.clear();
  } else {
    box.setCursorPosition(0);
    box.end(false);
  }
}

void AddRedoKey(QLineEdit& box) { box.installEventFilter(new RedoKeyFilter(box)); }

}  // namespace veltrano
