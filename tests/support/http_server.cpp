#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace veltrano::test {
namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";
const std::string kDefaultHost = "127.0.0.1";
constexpr int kQueueFillers = 2;

[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A TCP socket bound to the IPv4 `host` on a port the system picks; stores that port in `port`.
int BindLoopback(const std::string& host, int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ThrowSystemError("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    close(fd);
    errno = EINVAL;
    ThrowSystemError("inet_pton");
  }
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    ThrowSystemError("bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::string LoopbackUrl(std::string_view host, int port, std::string_view target) {
  return "http://" + std::string(host) + ":" + std::to_string(port) + std::string(target);
}

// False once the peer is gone or the connection was cut. MSG_NOSIGNAL: a client that hangs up
// must not kill the test process with SIGPIPE.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The request head up to and including its blank line, or empty when the client left (or the
// connection was cut) before finishing it.
std::string ReceiveHead(int fd) {
  std::string received;
  char buffer[4096];
  while (received.find(kEndOfHead) == std::string::npos) {
    const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return {};
    received.append(buffer, static_cast<std::size_t>(count));
  }
  received.resize(received.find(kEndOfHead) + kEndOfHead.size());
  return received;
}

void DrainUntilClosed(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    if (count == 0 || (count < 0 && errno != EINTR)) return;
  }
}

std::string_view RequestTarget(std::string_view head) {
  const std::size_t start = head.find(' ');
  if (start == std::string_view::npos) return {};
  const std::size_t end = head.find_first_of(" \r\n", start + 1);
  return head.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
}

}  // namespace

std::string HttpHead(std::string_view status, std::string_view headers) {
  std::string head = "HTTP/1.0 ";
  head.append(status).append("\r\n").append(headers).append("\r\n");
  return head;
}

std::string HttpResponse(std::string_view status, std::string_view body, std::string_view headers) {
  std::string all_headers(headers);
  all_headers.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  return HttpHead(status, all_headers).append(body);
}

Reply Reply::Close(std::string bytes) {
  Reply reply;
  reply.bytes = std::move(bytes);
  return reply;
}

Reply Reply::Stall(std::string bytes) {
  Reply reply = Close(std::move(bytes));
  reply.ending = Ending::kStall;
  return reply;
}

Reply Reply::Endless(std::string bytes, std::string repeated) {
  Reply reply = Close(std::move(bytes));
  reply.ending = Ending::kRepeat;
  reply.repeated = std::move(repeated);
  return reply;
}

Reply Reply::After(std::chrono::milliseconds wait) const {
  Reply reply = *this;
  reply.delay = wait;
  return reply;
}

int ListenOnLoopback(const std::string& host, int& port, int (&wake_fds)[2]) {
  const int fd = BindLoopback(host, port);
  if (listen(fd, SOMAXCONN) != 0 || pipe2(wake_fds, O_CLOEXEC) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    ThrowSystemError("listen");
  }
  return fd;
}

void AcceptUntilWoken(int listen_fd, int wake_fd, const std::function<bool(int fd)>& take) {
  pollfd watched[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0 && !take(fd)) return;
  }
}

HttpServer::HttpServer(std::string_view host)
    : host_(host), default_reply_(Reply::Close(HttpResponse("404 Not Found", ""))) {
  listen_fd_ = ListenOnLoopback(host_, port_, wake_fds_);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Wakes connection threads blocked in recv or send; they close their own sockets.
    for (const int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  stopping_changed_.notify_all();
  const char wake = 0;
  while (write(wake_fds_[1], &wake, 1) < 0 && errno == EINTR) {
  }
  acceptor_.join();
  // The acceptor is gone, so nothing adds threads any more.
  for (std::thread& thread : connection_threads_) thread.join();
  close(listen_fd_);
  close(wake_fds_[0]);
  close(wake_fds_[1]);
}

std::string HttpServer::Url(std::string_view target) const {
  return LoopbackUrl(host_, port_, target);
}

void HttpServer::Serve(std::string target, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_.insert_or_assign(std::move(target), std::move(reply));
}

void HttpServer::ServeWhenRequestHas(std::string target, std::string needle, Reply reply) {
  std::lock_guard lock(mutex_);
  conditional_replies_.insert_or_assign(std::move(target),
                                        std::pair(std::move(needle), std::move(reply)));
}

void HttpServer::ServeByDefault(Reply reply) {
  std::lock_guard lock(mutex_);
  default_reply_ = std::move(reply);
}

std::vector<std::string> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HttpServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_accepted_;
}

void HttpServer::AcceptLoop() {
  AcceptUntilWoken(listen_fd_, wake_fds_[0], [this](int fd) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      close(fd);
      return false;
    }
    ++connections_accepted_;
    open_fds_.insert(fd);
    connection_threads_.emplace_back([this, fd] { Handle(fd); });
    return true;
  });
}

void HttpServer::Handle(int fd) {
  const std::string head = ReceiveHead(fd);
  if (head.empty()) {
    CloseConnection(fd);
    return;
  }
  Reply reply;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    const std::string_view target = RequestTarget(head);
    const auto conditional = conditional_replies_.find(target);
    const auto scripted = replies_.find(target);
    if (conditional != conditional_replies_.end() &&
        head.find(conditional->second.first) != std::string::npos) {
      reply = conditional->second.second;
    } else {
      reply = scripted != replies_.end() ? scripted->second : default_reply_;
    }
  }
  if (WaitUnlessStopping(reply.delay) && SendAll(fd, reply.bytes)) {
    switch (reply.ending) {
      case Reply::Ending::kClose:
        // End our side first and wait for the client to end its own, as real servers do: a
        // close with unread request bytes would send a reset that can destroy the reply.
        shutdown(fd, SHUT_WR);
        DrainUntilClosed(fd);
        break;
      case Reply::Ending::kStall:
        WaitUntilStopping();
        break;
      case Reply::Ending::kRepeat:
        // Ends when the client hangs up or the destructor cuts the connection.
        while (SendAll(fd, reply.repeated)) {
        }
        break;
    }
  }
  CloseConnection(fd);
}

bool HttpServer::WaitUnlessStopping(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return !stopping_changed_.wait_for(lock, wait, [this] { return stopping_; });
}

void HttpServer::WaitUntilStopping() {
  std::unique_lock lock(mutex_);
  stopping_changed_.wait(lock, [this] { return stopping_; });
}

void HttpServer::CloseConnection(int fd) {
  // Under the lock, so the destructor never shuts down a descriptor number already reused.
  std::lock_guard lock(mutex_);
  open_fds_.erase(fd);
  close(fd);
}

RefusingPort::RefusingPort() { fd_ = BindLoopback(kDefaultHost, port_); }

RefusingPort::~RefusingPort() { close(fd_); }

std::string RefusingPort::Url(std::string_view target) const {
  return LoopbackUrl(kDefaultHost, port_, target);
}

FullQueuePort::FullQueuePort() {
  fd_ = BindLoopback(kDefaultHost, port_);
  // Linux queues one connection more than the backlog, so a backlog of 0 is full with one; a
  // second makes sure whatever the system counts.
  if (listen(fd_, 0) != 0) {
    const int saved = errno;
    close(fd_);
    errno = saved;
    ThrowSystemError("listen");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  inet_pton(AF_INET, kDefaultHost.c_str(), &address.sin_addr);
  for (int filler = 0; filler < kQueueFillers; ++filler) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    queued_fds_.push_back(fd);
    // In progress or done: either way its handshake now holds a place in the queue.
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
}

FullQueuePort::~FullQueuePort() {
  for (const int fd : queued_fds_) close(fd);
  close(fd_);
}

std::string FullQueuePort::Url(std::string_view target, std::string_view scheme) const {
  return std::string(scheme) + "://" + kDefaultHost + ":" + std::to_string(port_) +
         std::string(target);
}

}  // namespace veltrano::test
