// Undo in the edit boxes for what the actions put there: the text a box held before is one Ctrl+Z
// away, as after a paste over the whole text, and the exact Texts given to a box come back byte
// for byte when undo or redo shows them again.
#pragma once

#include <QString>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "text/text.h"

class QLineEdit;

namespace veltrano {

// The Texts given to one box that its display cannot give back (bytes that do not decode show as
// U+FFFD, reordering characters as escapes), keyed by what they show; newest first, at most kLimit of them.
class ExactTexts {
 public:
  static constexpr std::size_t kLimit = 20;

  // Remembers `text`, shown as `shown`, in place of any Text shown the same way; a Text that the
  // encoding of `shown` gives back anyway is not kept.
  void Remember(const QString& shown, const Text& text);

  // The remembered Text shown as `shown`, or nothing.
  std::optional<Text> Find(const QString& shown) const;

 private:
  std::deque<std::pair<QString, Text>> texts_;
};

// Replaces the whole text of `box` by `text` as one step of its undo history of its own: one
// undo brings back what the box held, the user's next edit is undone on its own, and redo
// applies the replacement again. Nothing happens when the box already shows `text`. Emits
// textChanged and, as for a paste, textEdited.
void ReplaceUndoably(QLineEdit& box, const QString& text);

// Makes Ctrl+Y redo in `box` besides the platform's redo keys (Ctrl+Shift+Z on X11).
void AddRedoKey(QLineEdit& box);

}  // namespace veltrano
