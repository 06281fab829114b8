#include "shell/browser/scheme_guard.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWidget>

#include "shell/desktop/outside_program.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// The schemes the engine shows in the view; every other scheme it hands to the desktop.
constexpr const char* kEngineSchemes[] = {
    "http",       "https", "file", "data",   "blob",        "about",    "qrc",
    "filesystem", "ws",    "wss",  "chrome", "view-source", "devtools", "javascript"};

const QString kTitle = u"外部程序"_s;
const QString kQuestion = u"此网页要用外部程序打开 %1: 链接"_s;
const QString kAddressLine = u"地址：%1"_s;
// Enough of the address to recognise it; the rest is cut, so a hostile page cannot fill the screen.
constexpr qsizetype kShownAddressLength = 120;
// Longer than any registered scheme (the longest have about 30 characters). A page's longer one is
// an attack: laying a megabyte of it out in the question froze the window for seconds.
constexpr qsizetype kMaxSchemeLength = 64;
const QString kEllipsis = u"…"_s;

}  // namespace

void ConfineUnknownSchemes(QWebEngineSettings& settings) {
  settings.setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
}

bool IsOutsideScheme(const QUrl& address) {
  const QString scheme = address.scheme();
  for (const char* shown : kEngineSchemes) {
    if (scheme == QLatin1StringView(shown)) return false;
  }
  // Schemes the program registers with the engine are shown by it too.
  return QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

void AskToOpenOutside(QWidget* parent, const QUrl& address) {
  if (address.scheme().size() > kMaxSchemeLength) return;
  const QString full = QString::fromLatin1(address.toEncoded());
  const QString shown =
      full.size() > kShownAddressLength ? full.left(kShownAddressLength) + kEllipsis : full;
  auto* dialog = new QMessageBox(QMessageBox::Question, kTitle, kQuestion.arg(address.scheme()),
                                 QMessageBox::NoButton, parent);
  dialog->setObjectName(QString::fromUtf8(kOutsideDialogName));
  dialog->setInformativeText(kAddressLine.arg(shown));
  dialog->setTextFormat(Qt::PlainText);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* open =
      dialog->addButton(QString::fromUtf8(kOutsideOpenCaption), QMessageBox::AcceptRole);
  QPushButton* cancel =
      dialog->addButton(QString::fromUtf8(kOutsideCancelCaption), QMessageBox::RejectRole);
  open->setObjectName(QString::fromUtf8(kOutsideOpenCaption));
  cancel->setObjectName(QString::fromUtf8(kOutsideCancelCaption));
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  QObject::connect(open, &QPushButton::clicked, dialog,
                   [parent, address] { OpenWithOutsideProgramOrSay(parent, address); });
  dialog->open();
}

}  // namespace veltrano
