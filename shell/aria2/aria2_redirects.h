// Redirects followed before aria2 gets a download that carries cookies. aria2 repeats a download's
// Cookie header on every hop of a redirect, to any host and over plain http, so such a download's
// redirects are followed first with the tool's own fetch (which decides the cookies at every hop,
// the browser's cookies as its input), and aria2 gets the address they end at with only that
// address's cookies. The fetch stops at the first byte of the body. Downloads without cookies go
// as they are. It all runs on threads of its own: the window never waits.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/aria2/aria2_request.h"

namespace veltrano {

class CookieMirror;

// At most this many fetches at once for one Resolve.
inline constexpr int kRedirectFetchThreads = 4;

class Aria2Redirects : public QObject {
  Q_OBJECT

 public:
  // `cookies` (the browser's) must outlive this object. `ca_file` is FetchOptions::ca_file (empty:
  // the system's CA certificates).
  Aria2Redirects(const CookieMirror& cookies, QObject* parent, std::string ca_file = {});
  // Cancels the fetches still running and waits for their threads; their `done` never runs.
  ~Aria2Redirects() override;

  using Done = std::function<void(std::vector<Aria2Request>)>;

  // Calls `done` on the event loop with `requests` in their order, each one that carries a
  // cookie header moved to its final address (AtFinalAddress). At once when none carries one.
  // `proxy`: FetchOptions::proxy, the one the downloads go through.
  void Resolve(std::vector<Aria2Request> requests, const std::string& proxy, Done done);

 private:
  struct Job;
  void Finish(Job* job);

  const CookieMirror& cookies_;
  const std::string ca_file_;
  std::atomic<bool> cancel_{false};
  std::vector<std::unique_ptr<Job>> jobs_;
};

}  // namespace veltrano
