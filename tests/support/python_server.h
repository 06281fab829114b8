// A Python test server as a child process: `python3 SCRIPT ARGS...`, whose first line of output
// is the port it listens on at 127.0.0.1. Stopped, and waited for, with the object.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace veltrano::test {

class PythonServer {
 public:
  PythonServer(const std::string& script, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string python = VELTRANO_TEST_PYTHON, path = script;
    std::vector<char*> argv = {python.data(), path.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const bool started =
        posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ) == 0;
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
  ~PythonServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  int port_ = 0;
};

}  // namespace veltrano::test
