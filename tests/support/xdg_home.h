// The window tests' own desktop: XDG data and config homes in a fresh temporary folder, set before
// the QApplication starts, so handlers registered by a test are the only ones the desktop's
// opener (xdg-open) finds for the test's schemes and the user's settings are never read.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace veltrano::test {

// Creates the folder and points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR (mode 0700)
// into it. False on failure.
inline bool UseTemporaryXdgHomes() {
  std::string base = (std::filesystem::temp_directory_path() / "veltrano-xdg-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) return false;
  std::error_code error;
  std::filesystem::create_directories(base + "/data/applications", error);
  if (error) return false;
  std::filesystem::create_directories(base + "/config", error);
  if (error || mkdir((base + "/runtime").c_str(), 0700) != 0) return false;
  return setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1) == 0 &&
         setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1) == 0 &&
         setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1) == 0;
}

// Registers, as the desktop's default handler for `scheme`, a program that appends each address
// it is given, one per line, to the file whose path it returns (emptied here). Empty on failure.
inline std::string RegisterSchemeHandler(const std::string& scheme) {
  const char* data = getenv("XDG_DATA_HOME");
  const char* config = getenv("XDG_CONFIG_HOME");
  if (data == nullptr || config == nullptr) return {};
  const std::string name = "veltrano-test-" + scheme;
  const std::string log = std::string(data) + "/" + name + ".log";
  const std::string program = std::string(data) + "/" + name + ".sh";
  std::ofstream(log, std::ios::trunc).flush();
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\n";
  if (chmod(program.c_str(), 0755) != 0) return {};
  std::ofstream(std::string(data) + "/applications/" + name + ".desktop")
      << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program
      << " %u\nMimeType=x-scheme-handler/" << scheme << ";\n";
  const std::string list = std::string(config) + "/mimeapps.list";
  const bool fresh = !std::filesystem::exists(list);
  std::ofstream(list, std::ios::app)
      << (fresh ? "[Default Applications]\n" : "") << "x-scheme-handler/" << scheme << "=" << name
      << ".desktop\n";
  return log;
}

// The whole content of the file at `path`; empty when it cannot be read.
inline std::string FileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace veltrano::test
