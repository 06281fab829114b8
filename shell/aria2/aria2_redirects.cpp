#include "shell/aria2/aria2_redirects.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "extract/fetch/fetch.h"
#include "shell/browser/cookie_mirror.h"

namespace veltrano {
namespace {

using namespace std::chrono_literals;

// A download server that does not answer within these gets the download without cookies.
constexpr FetchLimits kRedirectLimits{10s, 10s, 30s, 1};

// Where `address` ends after its redirects, with `cookies` decided per hop; empty when the
// redirects could not be followed.
std::string FinalAddress(const QString& address, const FetchOptions& options) {
  try {
    const FetchResult result = FetchStreaming(
        Text(address.toStdString()), [](std::string_view) { return false; }, options);
    const bool answered =
        result.failure == FetchFailure::kNone || result.failure == FetchFailure::kBrokeOff;
    return answered ? result.final_address : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

struct Aria2Redirects::Job {
  std::vector<Aria2Request> requests;
  std::vector<std::string> finals;  // per request; written by the threads, each its own slots
  std::vector<std::size_t> pending;  // indices of the requests with cookies
  std::atomic<std::size_t> next{0};
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  Done done;
};

Aria2Redirects::Aria2Redirects(const CookieMirror& cookies, QObject* parent, std::string ca_file)
    : QObject(parent), cookies_(cookies), ca_file_(std::move(ca_file)) {}

Aria2Redirects::~Aria2Redirects() {
  cancel_ = true;
  for (const auto& job : jobs_) {
    for (std::thread& thread : job->threads) thread.join();
  }
}

void Aria2Redirects::Resolve(std::vector<Aria2Request> requests, const std::string& proxy,
                             Done done) {
  auto job = std::make_unique<Job>();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!requests[i].cookie_header.isEmpty()) job->pending.push_back(i);
  }
  job->finals.resize(requests.size());
  job->requests = std::move(requests);
  job->done = std::move(done);
  Job* raw = job.get();
  jobs_.push_back(std::move(job));
  if (raw->pending.empty()) {
    QTimer::singleShot(0, this, [this, raw] { Finish(raw); });
    return;
  }
  FetchOptions options;
  options.limits = kRedirectLimits;
  options.cookies = cookies_.CookieLines();
  options.ca_file = ca_file_;
  options.proxy = proxy;
  options.cancelled = [this] { return cancel_.load(); };
  const auto work = [this, raw, options] {
    for (std::size_t n = raw->next++; n < raw->pending.size(); n = raw->next++) {
      const std::size_t i = raw->pending[n];
      // The file's server sees the film page as referer, as it will from aria2.
      FetchOptions own = options;
      own.referer = raw->requests[i].referer.toStdString();
      raw->finals[i] = FinalAddress(raw->requests[i].url, own);
    }
    // The last thread out hands the job back; Finish runs on the event loop, so before this
    // object can be destroyed, which joins the threads first.
    if (--raw->running == 0) {
      QMetaObject::invokeMethod(this, [this, raw] { Finish(raw); }, Qt::QueuedConnection);
    }
  };
  const int threads =
      std::min(kRedirectFetchThreads, static_cast<int>(raw->pending.size()));
  raw->running = threads;
  for (int t = 0; t < threads; ++t) {
    try {
      raw->threads.emplace_back(work);
    } catch (const std::system_error&) {
      // No thread to be had: those already started share the work; with none, the downloads
      // go without cookies.
      const int missing = threads - t;
      if (raw->running.fetch_sub(missing) == missing) {
        QTimer::singleShot(0, this, [this, raw] { Finish(raw); });
      }
      break;
    }
  }
}

void Aria2Redirects::Finish(Job* job) {
  for (std::thread& thread : job->threads) thread.join();
  std::vector<Aria2Request> requests;
  for (std::size_t i = 0; i < job->requests.size(); ++i) {
    requests.push_back(job->requests[i].cookie_header.isEmpty()
                           ? job->requests[i]
                           : AtFinalAddress(job->requests[i], job->finals[i], cookies_));
  }
  const Done done = std::move(job->done);
  std::erase_if(jobs_, [job](const auto& held) { return held.get() == job; });
  done(std::move(requests));
}

}  // namespace veltrano
