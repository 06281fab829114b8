/*
 * Makes throw-away certificates with the openssl command and runs an https front that relays
 * decrypted bytes to a plain loopback backend. TlsFront loads the server certificate into one
 * SSL_CTX, then an acceptor thread starts one Relay thread per accepted connection. Each Relay
 * does the TLS handshake, connects to the backend and pumps bytes both ways until either side ends
 * or the wake pipe closes. The acceptor and relays share open_fds_ and relays_ under mutex_, which
 * lets the destructor cut every live socket and then join each thread.
 */
#include "tests/support/tls_certificates.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tests/support/http_server.h"
#include "tests/support/subprocess.h"

namespace veltrano::test {
namespace {

constexpr const char* kCaName = "/CN=Veltrano test CA";
constexpr const char* kServerName = "/CN=localhost";
constexpr const char* kServerAltNames = "subjectAltName=IP:127.0.0.1,DNS:localhost";
constexpr const char* kNotACa = "basicConstraints=critical,CA:FALSE";
constexpr const char* kValidDays = "2";
constexpr const char* kLoopbackHost = "127.0.0.1";
constexpr std::size_t kRelayBufferBytes = 16 << 10;

// Running through env finds openssl on PATH; a nonzero exit throws with the run's err text, which
// the constructor catches.
void RunOpenssl(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/env", "openssl"});
  const ProgramRun run = RunProgram(args);
  if (run.exit_code != 0) throw std::runtime_error("openssl failed: " + run.err);
}

// The port goes out in network byte order, so 8080 becomes the bytes 0x1F 0x90.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// Loops because send may take fewer bytes than asked; EINTR retries, while an error or a zero-byte
// send gives false. MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

TestCertificates::TestCertificates() {
  // mkdtemp replaces the six X's in place and creates the folder, so each object gets a folder of
  // its own.
  std::string pattern = ::testing::TempDir() + "veltrano_tls_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  folder_ = pattern;
  // Both certificates get a fresh P-256 key with no passphrase, so the server key loads without a
  // prompt.
  const std::vector<std::string> new_key = {"-newkey", "ec", "-pkeyopt",
                                            "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca = {"req",   "-x509",  "-days",   kValidDays,
                                 "-subj", kCaName,  "-keyout", folder_ + "/ca.key",
                                 "-out",  ca_file()};
  ca.insert(ca.end(), new_key.begin(), new_key.end());
  // -CA and -CAkey make the CA sign this certificate, so the CA files must exist first: ca runs
  // before server.
  std::vector<std::string> server = {"req",     "-x509",
                                     "-days",   kValidDays,
                                     "-subj",   kServerName,
                                     "-addext", kServerAltNames,
                                     "-addext", kNotACa,
                                     "-CA",     ca_file(),
                                     "-CAkey",  folder_ + "/ca.key",
                                     "-keyout", server_key_file(),
                                     "-out",    server_certificate_file()};
  server.insert(server.end(), new_key.begin(), new_key.end());
  // A throwing constructor never reaches the destructor, so the partly filled folder is removed
  // here before rethrowing.
  try {
    RunOpenssl(ca);
    RunOpenssl(server);
  } catch (...) {
    std::filesystem::remove_all(folder_);
    throw;
  }
}

TestCertificates::~TestCertificates() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

TlsFront::TlsFront(const TestCertificates& certificates, int backend_port)
    : backend_port_(backend_port) {
  context_.reset(SSL_CTX_new(TLS_server_method()));
  if (!context_ ||
      SSL_CTX_use_certificate_chain_file(context_.get(),
                                         certificates.server_certificate_file().c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_.get(), certificates.server_key_file().c_str(),
                                  SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("cannot load the test server certificate");
  }
  listen_fd_ = ListenOnLoopback(kLoopbackHost, port_, wake_fds_);
  // Started last: relay threads use context_, which must already hold the certificate and key.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TlsFront::~TlsFront() {
  close(wake_fds_[1]);  // every thread polls the read end, which now reads as ended
  {
    std::lock_guard lock(mutex_);
    // Wakes a relay blocked in the TLS handshake; relays close their own sockets.
    for (const int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  // The acceptor is joined first, because it appends to relays_; after that the loop below joins a
  // list that no longer grows.
  acceptor_.join();
  for (std::thread& relay : relays_) relay.join();
  // Closed only after every thread has joined, since each of them polls this read end.
  close(wake_fds_[0]);
  close(listen_fd_);
}

std::string TlsFront::Url(std::string_view target, std::string_view host) const {
  return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(target);
}

void TlsFront::AcceptLoop() {
  // Each accepted socket enters open_fds_ before its thread starts, so the destructor can shut it
  // down.
  AcceptUntilWoken(listen_fd_, wake_fds_[0], [this](int fd) {
    std::lock_guard lock(mutex_);
    open_fds_.insert(fd);
    relays_.emplace_back([this, fd] { Relay(fd); });
    return true;
  });
}

void TlsFront::Relay(int client_fd) {
  // A client that hangs up makes OpenSSL's write raise SIGPIPE; blocked, the write fails instead.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context_.get()), SSL_free);
  int backend_fd = -1;
  // A failed handshake skips the relay and goes straight to the cleanup, which closes the client
  // socket.
  if (ssl && SSL_set_fd(ssl.get(), client_fd) == 1 && SSL_accept(ssl.get()) == 1) {
    backend_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in backend = Loopback(backend_port_);
    if (backend_fd >= 0 &&
        connect(backend_fd, reinterpret_cast<const sockaddr*>(&backend), sizeof backend) == 0) {
      {
        std::lock_guard lock(mutex_);
        open_fds_.insert(backend_fd);
      }
      char buffer[kRelayBufferBytes];
      pollfd watched[3] = {
          {client_fd, POLLIN, 0}, {backend_fd, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
      for (;;) {
        // Bytes OpenSSL already decrypted are not seen by poll.
        const bool pending = watched[0].fd >= 0 && SSL_pending(ssl.get()) > 0;
        for (pollfd& w : watched) w.revents = 0;
        // With decrypted bytes pending, poll is skipped so they are read at once; revents are
        // cleared first so stale flags are never acted on.
        if (!pending && poll(watched, 3, -1) < 0 && errno != EINTR) break;
        // The wake pipe reads as ended only once the destructor has closed its write end.
        if (watched[2].revents != 0) break;
        if (pending || watched[0].revents != 0) {
          const int read = SSL_read(ssl.get(), buffer, sizeof buffer);
          if (read > 0) {
            if (!SendAll(backend_fd, buffer, static_cast<std::size_t>(read))) break;
          } else {
            // The client is done sending: pass that on and wait for the reply's end.
            shutdown(backend_fd, SHUT_WR);
            // A negative fd makes poll ignore this entry and turns pending off, so the finished
            // client is not read again.
            watched[0].fd = -1;
          }
        }
        if (watched[1].revents != 0) {
          const ssize_t received = recv(backend_fd, buffer, sizeof buffer, 0);
          if (received < 0 && errno == EINTR) continue;
          if (received <= 0) {
            // The backend ended its reply: send the client TLS close_notify, then stop.
            SSL_shutdown(ssl.get());
            break;
          }
          if (SSL_write(ssl.get(), buffer, static_cast<int>(received)) <= 0) break;
        }
      }
    }
  }
  // Under the lock, so the destructor never shuts down a descriptor number already reused.
  std::lock_guard lock(mutex_);
  // backend_fd stays -1 when the handshake, socket or connect failed.
  for (const int fd : {client_fd, backend_fd}) {
    if (fd < 0) continue;
    open_fds_.erase(fd);
    close(fd);
  }
}

}  // namespace veltrano::test
