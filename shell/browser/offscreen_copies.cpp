#include "shell/browser/offscreen_copies.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <utility>

#include "shell/browser/scheme_guard.h"

namespace veltrano {

OffscreenCopies::OffscreenCopies(QWebEngineProfile& profile, QObject* parent)
    : QObject(parent), profile_(profile) {}

void OffscreenCopies::Copy(const QUrl& address, bool refused, PageCopier::Done done) {
  waiting_.push_back({address, refused, std::move(done)});
  StartNext();
}

void OffscreenCopies::Cancel() {
  waiting_.clear();
  // Each page takes its copier along, so no `done` comes after this.
  for (QWebEnginePage* page : findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly)) {
    delete page;
  }
  loading_ = 0;
}

void OffscreenCopies::StartNext() {
  if (loading_ >= kOffscreenPages || waiting_.empty()) return;
  Request request = std::move(waiting_.front());
  waiting_.pop_front();
  ++loading_;
  auto* page = new QWebEnginePage(&profile_, this);
  // Held to the browser's rules: no windows of its own, no outside program, no sound.
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  ConfineUnknownSchemes(*page->settings());
  page->setAudioMuted(true);
  page->load(request.address);
  new PageCopier(
      *page, request.address, request.refused, true,
      [this, page, done = std::move(request.done)](const PageCopy& copy) {
        // The copier is the page's child: both go once this call has returned.
        page->deleteLater();
        --loading_;
        done(copy);
        StartNext();
      },
      page);
}

}  // namespace veltrano
