// The benchmark programs' view of their own memory.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace veltrano::bench {

// A "Vm...:" figure of /proc/self/status (VmRSS:, VmHWM:, ...), in MiB; 0 when it is not there.
inline double StatusMebibytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  }
  return 0;
}

}  // namespace veltrano::bench
