// Text from pages and servers made safe to show: the characters that would reorder or break what
// the user reads (text/control_code_points.h) become visible, wherever page text is shown (the
// boxes, menus, dialogs, the downloads window) or offered as a file name.
#pragma once

#include <QString>

namespace veltrano {

// `shown` with each bidirectional control and line separator written as the "%XX" escapes of its
// UTF-8 bytes (U+202E as "%E2%80%AE"), as the command line shows them. Everything else, control
// characters included, is left as it is.
QString Displayable(const QString& shown);

// `name` with each control character, bidirectional control and line separator replaced by "_":
// a file name that shows, and is saved, as it reads.
QString SafeFileName(const QString& name);

}  // namespace veltrano
