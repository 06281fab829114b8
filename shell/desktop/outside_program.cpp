/*
 * Hands an address to the program the desktop registers for its scheme, first asking xdg-mime for
 * that scheme's default handler, because the opener reports success whether or not anything takes
 * the address. Only a definite no from that query stops the hand-over. OpenWithOutsideProgramOrSay
 * adds a non-modal message for either failure.
 */
#include "shell/desktop/outside_program.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QString>
#include <QWidget>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

constexpr const char* kMimeTool = "xdg-mime";
constexpr int kMimeToolTimeoutMs = 5000;
const QString kMessageTitle = u"打开下载地址"_s;
const QString kNoHandlerText = u"没有程序能打开 %1: 链接。请先安装能处理这种地址的下载程序。"_s;
const QString kFailedText = u"无法启动桌面的打开程序（xdg-open），地址未能交给外部程序。"_s;

enum class HandlerKnown { kYes, kNo, kCannotTell };

// Blocks the calling thread for up to kMimeToolTimeoutMs; a tool that cannot start, hangs or
// crashes gives kCannotTell, not kNo, so the address is still handed over.
HandlerKnown DesktopHandlerFor(const QString& scheme) {
  QProcess query;
  query.start(QString::fromLatin1(kMimeTool),
              {u"query"_s, u"default"_s, u"x-scheme-handler/"_s + scheme});
  if (!query.waitForFinished(kMimeToolTimeoutMs) || query.exitStatus() != QProcess::NormalExit) {
    query.kill();
    return HandlerKnown::kCannotTell;
  }
  // Only empty output after trimming means kNo; a normal exit with a nonzero code and empty output
  // also reads as kNo.
  return query.readAllStandardOutput().trimmed().isEmpty() ? HandlerKnown::kNo : HandlerKnown::kYes;
}

}  // namespace

OutsideProgramResult OpenWithOutsideProgram(const QUrl& address) {
  // The desktop's opener starts detached and reports success whether or not any program takes
  // the address, so the registration is asked first.
  if (DesktopHandlerFor(address.scheme()) == HandlerKnown::kNo) {
    return OutsideProgramResult::kNoHandler;
  }
  return QDesktopServices::openUrl(address) ? OutsideProgramResult::kStarted
                                            : OutsideProgramResult::kFailed;
}

void OpenWithOutsideProgramOrSay(QWidget* parent, const QUrl& address) {
  const OutsideProgramResult result = OpenWithOutsideProgram(address);
  if (result == OutsideProgramResult::kStarted) return;
  const QString text = result == OutsideProgramResult::kNoHandler
                           ? kNoHandlerText.arg(address.scheme())
                           : kFailedText;
  auto* message =
      new QMessageBox(QMessageBox::Information, kMessageTitle, text, QMessageBox::Ok, parent);
  message->setObjectName(QString::fromUtf8(kOutsideProgramMessageName));
  // The box deletes itself when dismissed, and open() returns at once, so the caller neither waits
  // for it nor owns it.
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->open();
}

}  // namespace veltrano
