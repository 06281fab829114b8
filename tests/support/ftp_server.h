// tests/support/gbk_ftp_server.py as a child process: an anonymous FTP server on 127.0.0.1 at a
// port the system picks, serving a folder by raw file-name bytes (GBK ones included). Stopped,
// and waited for, with the object. Needs Debian's python3-pyftpdlib.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace veltrano::test {

class FtpServer {
 public:
  explicit FtpServer(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string python = VELTRANO_TEST_PYTHON, script = VELTRANO_FTP_SERVER, root = folder;
    char* argv[] = {python.data(), script.data(), root.data(), nullptr};
    const bool started = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = fdopen(out[0], "r");
    if (!started) {
      pid_ = 0;
      return;
    }
    // The server's first line is its port; end of file means it did not start.
    char line[32] = {};
    if (output_ != nullptr && std::fgets(line, sizeof(line), output_) != nullptr) {
      port_ = std::atoi(line);
    }
  }
  ~FtpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // "ftp://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  int port_ = 0;
};

}  // namespace veltrano::test
