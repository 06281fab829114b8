// A scripted HTTP server on 127.0.0.1 (or another loopback address) for tests that fetch pages.
//
// HttpServer listens on an ephemeral port from construction until destruction and serves every
// connection on its own thread, so several clients can be served at once. For each connection it
// reads the request head (up to and including the blank line that ends the headers), records
// those raw bytes, and plays the reply scripted for the request target (the text between the
// first two spaces of the request line, as sent, query included) or else the default reply.
// It parses nothing else and checks nothing: the tests compare the recorded bytes.
//
// The destructor stops everything and returns promptly: it wakes delayed and stalled replies,
// cuts connections still sending or receiving, and joins every thread it started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace veltrano::test {

// "HTTP/1.0 <status>\r\n<headers>\r\n": a response head. `headers` are whole lines, each ending
// in "\r\n".
std::string HttpHead(std::string_view status, std::string_view headers = "");
// A complete response: the head with a Content-Length that matches `body`, then the body.
std::string HttpResponse(std::string_view status, std::string_view body,
                         std::string_view headers = "");

// What the server does on a connection once the request head has arrived.
struct Reply {
  enum class Ending {
    kClose,   // close the connection after `bytes`
    kStall,   // keep the connection open without sending anything more until the server stops
    kRepeat,  // send `repeated` again and again until the client hangs up
  };

  // Sends `bytes` and closes. A head announcing more body than `bytes` holds makes a body that
  // breaks off.
  static Reply Close(std::string bytes);
  // Sends `bytes` and then nothing more, holding the connection open.
  static Reply Stall(std::string bytes);
  // Sends `bytes`, then `repeated` over and over: an endless body. `repeated` must not be empty.
  static Reply Endless(std::string bytes, std::string repeated);
  // The same reply, sent only after `wait`.
  Reply After(std::chrono::milliseconds wait) const;

  std::chrono::milliseconds delay{0};
  std::string bytes;
  Ending ending = Ending::kClose;
  std::string repeated;
};

class HttpServer {
 public:
  // Listens on the IPv4 address `host` (a loopback one such as 127.0.0.2 names another host) at a
  // port the system picks. Throws std::system_error when it cannot.
  explicit HttpServer(std::string_view host = "127.0.0.1");
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "http://<host>:<port>" followed by `target` (which should start with "/").
  std::string Url(std::string_view target) const;

  // The reply to requests for exactly `target`; replaces an earlier one for the same target.
  void Serve(std::string target, Reply reply);
  // The reply to requests for exactly `target` whose head contains `needle` (a cookie, say); other
  // requests for it get the reply set with Serve. Replaces an earlier one for the same target.
  void ServeWhenRequestHas(std::string target, std::string needle, Reply reply);
  // The reply to requests for any other target; at first a bodiless 404.
  void ServeByDefault(Reply reply);

  // The raw request heads received so far, in the order they were complete.
  std::vector<std::string> Requests() const;
  // Connections accepted so far, whether or not they sent a request.
  std::size_t Connections() const;

 private:
  void AcceptLoop();
  void Handle(int fd);
  // False when the server stopped while waiting.
  bool WaitUnlessStopping(std::chrono::milliseconds wait);
  void WaitUntilStopping();
  void CloseConnection(int fd);

  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};  // a pipe; writing to it wakes the accept loop to stop
  std::string host_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;
  std::map<std::string, Reply, std::less<>> replies_;
  std::map<std::string, std::pair<std::string, Reply>, std::less<>> conditional_replies_;
  Reply default_reply_;
  std::vector<std::string> requests_;
  std::size_t connections_accepted_ = 0;
  std::set<int> open_fds_;
  std::vector<std::thread> connection_threads_;
  std::thread acceptor_;
};

// Building blocks of loopback servers.
// A TCP socket listening on the IPv4 `host` at a port the system picks (stored in `port`), and a
// pipe in `wake_fds` whose read end AcceptUntilWoken watches. Throws std::system_error when it
// cannot.
int ListenOnLoopback(const std::string& host, int& port, int (&wake_fds)[2]);
// Accepts connections on `listen_fd` and hands each to `take` until `wake_fd` becomes readable or
// `take` returns false (it then owns the descriptor still).
void AcceptUntilWoken(int listen_fd, int wake_fd, const std::function<bool(int fd)>& take);

// A port on 127.0.0.1 that refuses connections for as long as this object lives: its socket is
// bound but never listens, so no other program can take the port meanwhile.
class RefusingPort {
 public:
  // Throws std::system_error when no port can be bound.
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }
  std::string Url(std::string_view target) const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that listens and never accepts, its accept queue already full: a connection
// to it is never set up (the system drops its handshake), so only a connect time-out ends it.
class FullQueuePort {
 public:
  // Throws std::system_error when no port can be bound or filled.
  FullQueuePort();
  ~FullQueuePort();
  FullQueuePort(const FullQueuePort&) = delete;
  FullQueuePort& operator=(const FullQueuePort&) = delete;

  std::string Url(std::string_view target, std::string_view scheme = "http") const;

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> queued_fds_;  // the connections that fill the queue
};

}  // namespace veltrano::test
