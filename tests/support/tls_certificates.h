// Throw-away TLS for loopback tests: certificates made at test time, and an https front for
// HttpServer.
//
// TestCertificates makes, with the openssl command, a CA and a server certificate that the CA
// signs for 127.0.0.1 and localhost, in a fresh folder under the test's temporary folder. No key
// is ever committed; the folder and the keys in it go with the object.
//
// TlsFront listens on 127.0.0.1 and answers each connection's TLS handshake with that server
// certificate, then relays the plain bytes both ways to an HttpServer's port: the HttpServer
// scripts the replies and records the requests exactly as it does for http. A client that rejects
// the certificate ends its connection before anything reaches the HttpServer.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace veltrano::test {

class TestCertificates {
 public:
  // Throws std::runtime_error when the folder cannot be made or openssl fails.
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // PEM files: the CA's certificate (to trust), the server's certificate and its key.
  std::string ca_file() const { return folder_ + "/ca.pem"; }
  std::string server_certificate_file() const { return folder_ + "/server.pem"; }
  std::string server_key_file() const { return folder_ + "/server.key"; }

 private:
  std::string folder_;
};

class TlsFront {
 public:
  // Serves https with `certificates`' server certificate, relaying to 127.0.0.1:`backend_port`.
  // Throws std::runtime_error or std::system_error when it cannot listen or load the key.
  TlsFront(const TestCertificates& certificates, int backend_port);
  // Stops accepting, cuts open connections and joins every thread it started.
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  int port() const { return port_; }
  // "https://<host>:<port>" followed by `target`; `host` must name 127.0.0.1 (localhost does).
  std::string Url(std::string_view target, std::string_view host = "127.0.0.1") const;

 private:
  void AcceptLoop();
  void Relay(int client_fd);

  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_{nullptr, SSL_CTX_free};
  int backend_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  int wake_fds_[2] = {-1, -1};  // a pipe; closing its write end wakes every thread to stop

  std::mutex mutex_;
  std::set<int> open_fds_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace veltrano::test
