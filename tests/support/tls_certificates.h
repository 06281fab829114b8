// Throw-away TLS for tests: a certificate authority and a server certificate it signed, made at
// test time with the openssl command in a temporary folder, and an https server on loopback in
// front of a scripted HttpServer. No key is kept in the source tree or outlives the test.
//
//   test::HttpServer server;                  // scripted as for http
//   test::TlsCertificates certificates;       // a CA no client trusts, unless given CaFile()
//   test::HttpsServer https(server, certificates);
//   server.Serve("/film", ...);               // https.Url("/film") serves it over TLS
//
// The same HttpServer may serve http and https at once (for secure cookies, say): its recorded
// requests are those of both.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/http_server.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace veltrano::test {

// A CA ("Veltrano test CA") and a certificate for 127.0.0.1 and localhost that it signed, valid
// from now for a day, as PEM files in a fresh temporary folder that the destructor removes.
class TlsCertificates {
 public:
  // Throws std::runtime_error, with openssl's message, when a file cannot be made.
  TlsCertificates();
  ~TlsCertificates();
  TlsCertificates(const TlsCertificates&) = delete;
  TlsCertificates& operator=(const TlsCertificates&) = delete;

  // The CA's certificate: what a client is given to trust the server (curl's --cacert).
  const std::string& CaFile() const { return ca_file_; }
  // The server's certificate and its private key.
  const std::string& CertificateFile() const { return certificate_file_; }
  const std::string& KeyFile() const { return key_file_; }

 private:
  std::string folder_;
  std::string ca_file_;
  std::string certificate_file_;
  std::string key_file_;
};

// Serves https on 127.0.0.1 at a port the system picks, from construction until destruction. Each
// connection's TLS ends here, with `certificates`' server certificate; its plain bytes go to
// `backend` over a connection of their own, and the backend's reply comes back encrypted. A
// client that rejects the certificate never reaches the backend, which then records nothing.
// `backend` and `certificates` must outlive this server. The destructor cuts open connections
// and joins every thread it started.
class HttpsServer {
 public:
  // Throws std::system_error when it cannot listen, std::runtime_error when OpenSSL refuses the
  // certificate or key.
  HttpsServer(const HttpServer& backend, const TlsCertificates& certificates);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by `target` (which should start with "/").
  std::string Url(std::string_view target) const;

 private:
  void AcceptLoop();
  void Relay(int client_fd);
  // Registers `fd` to be cut by the destructor; false (and nothing registered) once it runs.
  bool Track(int fd);
  void Untrack(int fd);

  const HttpServer& backend_;
  SSL_CTX* context_ = nullptr;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  int port_ = 0;

  std::mutex mutex_;
  bool stopping_ = false;
  std::set<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace veltrano::test
