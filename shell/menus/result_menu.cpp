#include "shell/menus/result_menu.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QString>
#include <algorithm>
#include <vector>

#include "extract/download_address.h"
#include "shell/aria2/aria2_request.h"
#include "shell/controls/control_access.h"
#include "shell/controls/controls.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/visible_controls.h"
#include "shell/conversion/conversion_history.h"
#include "text/control_code_points.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// A caption wider than this is shortened in the middle: an entry may be 64 KiB long.
constexpr int kMaxCaptionWidth = 640;
const QString kRecordArrow = u" → "_s;

// `text` cut to `width` pixels in the menu's font, as a menu caption: control characters would
// split it (a tab starts the shortcut column) and show as U+FFFD, reordering characters show as
// escapes, and "&" is doubled so that it shows instead of marking an accelerator.
QString Caption(const QMenu& menu, const QString& text, int width) {
  QString shown = Displayable(text);
  for (QChar& c : shown) {
    if (IsControlCharacter(c.unicode())) c = QChar::ReplacementCharacter;
  }
  return menu.fontMetrics().elidedText(shown, Qt::ElideMiddle, width).replace(u'&', u"&&"_s);
}

// Adds an entry to `menu` that puts `page` into `page_box` and `result` into `result_box`.
void AddPair(QMenu& menu, const QString& caption, EditBox& page_box, EditBox& result_box,
             const Text& page, const Text& result) {
  QAction* action = menu.addAction(caption);
  QObject::connect(action, &QAction::triggered, &result_box,
                   [&page_box, &result_box, page, result] {
                     SetEditText(page_box, page);
                     SetEditText(result_box, result);
                   });
}

QMenu* AddEveryAddress(QMenu& menu, EditBox& page_box, EditBox& result_box,
                       const ConversionHistory& history, const SentLookup& sent) {
  const std::vector<ListEntry>& entries = history.LastEntries();
  if (entries.size() < 2) return nullptr;
  QMenu* every = menu.addMenu(QString::fromUtf8(kEveryAddressCaption));
  every->setObjectName(QString::fromUtf8(kEveryAddressName));
  const std::size_t listed = std::min(entries.size(), kMaxListedAddresses);
  std::vector<QString> addresses;
  for (std::size_t i = 0; i < listed; ++i) {
    addresses.push_back(Aria2Address(entries[i].address));
  }
  const QSet<QString> was_sent = sent ? sent(addresses) : QSet<QString>();
  for (std::size_t i = 0; i < listed; ++i) {
    const ListEntry& entry = entries[i];
    QString caption = Caption(*every, TextToQString(entry.address), kMaxCaptionWidth);
    if (was_sent.contains(addresses[i])) caption += QString::fromUtf8(kSentMark);
    AddPair(*every, caption, page_box, result_box, entry.raw, entry.address);
  }
  if (listed < entries.size() || history.LastEntriesTruncated()) {
    every->addAction(QString::fromUtf8(kMoreCaption))->setEnabled(false);
  }
  every->addSeparator();
  QAction* copy = every->addAction(QString::fromUtf8(kCopyEveryAddressCaption));
  copy->setObjectName(QString::fromUtf8(kCopyEveryAddressName));
  // Pure ASCII, as 复制下载地址 copies one address; the whole list, also past what is listed.
  QString lines;
  for (const ListEntry& entry : entries) {
    lines += QString::fromLatin1(DownloadAddress(entry.address)) + u'\n';
  }
  QObject::connect(copy, &QAction::triggered, &result_box,
                   [lines] { QGuiApplication::clipboard()->setText(lines); });
  return every;
}

void AddRecentConversions(QMenu& menu, EditBox& page_box, EditBox& result_box,
                          const ConversionHistory& history) {
  QMenu* recent = menu.addMenu(QString::fromUtf8(kRecentConversionsCaption));
  recent->setObjectName(QString::fromUtf8(kRecentConversionsName));
  recent->setEnabled(!history.Recent().empty());
  for (const ConversionRecord& record : history.Recent()) {
    const QString caption =
        Caption(*recent, TextToQString(record.page_address), kMaxCaptionWidth / 2) + kRecordArrow +
        Caption(*recent, TextToQString(record.result), kMaxCaptionWidth / 2);
    AddPair(*recent, caption, page_box, result_box, record.page_address, record.result);
  }
}

}  // namespace

QMenu* AddConversionMenus(QMenu& menu, EditBox& page_box, EditBox& result_box,
                          const ConversionHistory& history, const SentLookup& sent) {
  QMenu* every = AddEveryAddress(menu, page_box, result_box, history, sent);
  AddRecentConversions(menu, page_box, result_box, history);
  return every;
}

}  // namespace veltrano
