// A Python fixture script as a child process that prints the port it listens on as its first
// line. Stopped, and waited for, with the object.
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

class ScriptProcess {
 public:
  // Runs VELTRANO_TEST_PYTHON `script` `arguments...` and reads its port; port() is 0 when it did
  // not start.
  ScriptProcess(std::string script, std::vector<std::string> arguments) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string python = VELTRANO_TEST_PYTHON;
    std::vector<char*> argv = {python.data(), script.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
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
    // The first line is the port; end of file means the script did not start.
    char line[32] = {};
    if (output_ != nullptr && std::fgets(line, sizeof(line), output_) != nullptr) {
      port_ = std::atoi(line);
    }
  }
  ~ScriptProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }
  ScriptProcess(const ScriptProcess&) = delete;
  ScriptProcess& operator=(const ScriptProcess&) = delete;

  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  int port_ = 0;
};

}  // namespace veltrano::test
