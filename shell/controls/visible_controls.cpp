#include "shell/controls/visible_controls.h"

#include "text/control_code_points.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kFileNameStandIn = u"_"_s;

// Every character these lists hold is in the basic plane, so one QChar is one character.
bool ReordersOrBreaks(QChar c) {
  return IsBidiControl(c.unicode()) || IsLineSeparator(c.unicode());
}

}  // namespace

QString Displayable(const QString& shown) {
  QString out;
  out.reserve(shown.size());
  for (const QChar c : shown) {
    if (!ReordersOrBreaks(c)) {
      out += c;
      continue;
    }
    for (const char byte : QString(c).toUtf8()) {
      out += u'%' + QString::number(static_cast<unsigned char>(byte), 16).toUpper();
    }
  }
  return out;
}

QString SafeFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    out += IsControlCharacter(c.unicode()) || ReordersOrBreaks(c) ? kFileNameStandIn : QString(c);
  }
  return out;
}

}  // namespace veltrano
