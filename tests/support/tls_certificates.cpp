#include "tests/support/tls_certificates.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/subprocess.h"

namespace veltrano::test {
namespace {

// The program that finds openssl on the PATH, as the subprocess runner takes a full path.
constexpr const char* kEnv = "/usr/bin/env";
constexpr const char* kOpenssl = "openssl";
constexpr const char* kValidDays = "1";
constexpr const char* kServerSubject = "/CN=127.0.0.1";
// Our own configuration, not the system's: the CA is named and may sign certificates.
constexpr const char* kConfiguration =
    "[req]\n"
    "distinguished_name = name\n"
    "prompt = no\n"
    "[name]\n"
    "CN = Veltrano test CA\n"
    "[ca]\n"
    "basicConstraints = critical,CA:TRUE\n"
    "keyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\n";
constexpr const char* kCaSection = "ca";
// A server certificate for the loopback names clients check.
constexpr const char* kServerExtensions =
    "basicConstraints = critical,CA:FALSE\n"
    "keyUsage = critical,digitalSignature\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = IP:127.0.0.1,DNS:localhost\n"
    "authorityKeyIdentifier = keyid\n";
constexpr std::size_t kRelayBufferSize = 16384;

void RunOpenssl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {kEnv, kOpenssl};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProgramRun run = RunProgram(argv);
  if (run.exit_code != 0) throw std::runtime_error("openssl " + arguments[0] + ": " + run.err);
}

void WriteFile(const std::string& path, const char* content) { std::ofstream(path) << content; }

[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The host and port of a server's "http://host:port" address.
sockaddr_in BackendAddress(const HttpServer& backend) {
  const std::string url = backend.Url("");
  const std::size_t host_start = url.find("//") + 2;
  const std::string host = url.substr(host_start, url.rfind(':') - host_start);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(backend.port()));
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  return address;
}

}  // namespace

TlsCertificates::TlsCertificates() {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "veltrano-tls-XXXXXX";
  std::string pattern = base.string();
  if (mkdtemp(pattern.data()) == nullptr) ThrowSystemError("mkdtemp");
  folder_ = pattern;
  const std::string ca_key = folder_ + "/ca.key";
  const std::string request = folder_ + "/server.csr";
  const std::string configuration = folder_ + "/openssl.cnf";
  const std::string server_extensions = folder_ + "/server.ext";
  ca_file_ = folder_ + "/ca.pem";
  certificate_file_ = folder_ + "/server.pem";
  key_file_ = folder_ + "/server.key";
  WriteFile(configuration, kConfiguration);
  WriteFile(server_extensions, kServerExtensions);
  RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-days", kValidDays, "-config", configuration, "-extensions", kCaSection, "-keyout",
              ca_key, "-out", ca_file_});
  RunOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-config", configuration, "-subj", kServerSubject, "-keyout", key_file_, "-out",
              request});
  RunOpenssl({"x509", "-req", "-in", request, "-CA", ca_file_, "-CAkey", ca_key, "-set_serial", "1",
              "-days", kValidDays, "-extfile", server_extensions, "-out", certificate_file_});
}

TlsCertificates::~TlsCertificates() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

HttpsServer::HttpsServer(const HttpServer& backend, const TlsCertificates& certificates)
    : backend_(backend) {
  context_ = SSL_CTX_new(TLS_server_method());
  if (context_ == nullptr ||
      SSL_CTX_use_certificate_chain_file(context_, certificates.CertificateFile().c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, certificates.KeyFile().c_str(), SSL_FILETYPE_PEM) !=
          1) {
    SSL_CTX_free(context_);
    throw std::runtime_error("OpenSSL refused the test certificate");
  }
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) ||
      listen(listen_fd_, SOMAXCONN) || pipe2(wake_fds_, O_CLOEXEC)) {
    const int saved = errno;
    if (listen_fd_ >= 0) close(listen_fd_);
    SSL_CTX_free(context_);
    errno = saved;
    ThrowSystemError("https listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpsServer::~HttpsServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  const char wake = 0;
  while (write(wake_fds_[1], &wake, 1) < 0 && errno == EINTR) {
  }
  acceptor_.join();
  for (std::thread& thread : threads_) thread.join();
  close(listen_fd_);
  close(wake_fds_[0]);
  close(wake_fds_[1]);
  SSL_CTX_free(context_);
}

std::string HttpsServer::Url(std::string_view target) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

void HttpsServer::AcceptLoop() {
  for (;;) {
    const int fd = AcceptUntilWoken(listen_fd_, wake_fds_[0]);
    if (fd < 0) return;
    if (!Track(fd)) {
      close(fd);
      return;
    }
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, fd] { Relay(fd); });
  }
}

bool HttpsServer::Track(int fd) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  open_fds_.insert(fd);
  return true;
}

void HttpsServer::Untrack(int fd) {
  // Under the lock, so the destructor never shuts down a descriptor number already reused.
  std::lock_guard lock(mutex_);
  open_fds_.erase(fd);
  close(fd);
}

void HttpsServer::Relay(int client_fd) {
  SSL* tls = SSL_new(context_);
  SSL_set_fd(tls, client_fd);
  int backend_fd = -1;
  if (SSL_accept(tls) == 1) {
    backend_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = BackendAddress(backend_);
    if (backend_fd >= 0 && !Track(backend_fd)) {
      close(backend_fd);
      backend_fd = -1;
    }
    if (backend_fd >= 0 &&
        connect(backend_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      Untrack(backend_fd);
      backend_fd = -1;
    }
  }
  char buffer[kRelayBufferSize];
  bool client_open = true;
  while (backend_fd >= 0) {
    // Bytes OpenSSL already decrypted are not seen by poll.
    const bool pending = client_open && SSL_pending(tls) > 0;
    pollfd watched[2] = {{client_open ? client_fd : -1, POLLIN, 0}, {backend_fd, POLLIN, 0}};
    if (!pending && poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (pending || watched[0].revents != 0) {
      const int count = SSL_read(tls, buffer, sizeof buffer);
      if (count <= 0) {
        // The client is done sending; the backend still answers it.
        client_open = false;
        shutdown(backend_fd, SHUT_WR);
      } else if (send(backend_fd, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count) {
        break;
      }
    }
    if (watched[1].revents != 0) {
      const ssize_t count = recv(backend_fd, buffer, sizeof buffer, 0);
      if (count <= 0 || SSL_write(tls, buffer, static_cast<int>(count)) <= 0) break;
    }
  }
  if (backend_fd >= 0) {
    SSL_shutdown(tls);
    Untrack(backend_fd);
  }
  SSL_free(tls);
  ERR_clear_error();
  Untrack(client_fd);
}

}  // namespace veltrano::test
