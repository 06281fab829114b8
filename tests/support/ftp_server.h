// tests/support/gbk_ftp_server.py as a child process: an anonymous FTP server on 127.0.0.1 at a
// port the system picks, serving a folder by raw file-name bytes (GBK ones included). Stopped,
// and waited for, with the object. Needs Debian's python3-pyftpdlib.
#pragma once

#include <string>

#include "tests/support/script_process.h"

namespace veltrano::test {

class FtpServer {
 public:
  explicit FtpServer(const std::string& folder) : process_(VELTRANO_FTP_SERVER, {folder}) {}

  bool ok() const { return process_.port() > 0; }
  int port() const { return process_.port(); }
  // "ftp://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port()) + path;
  }

 private:
  ScriptProcess process_;
};

}  // namespace veltrano::test
