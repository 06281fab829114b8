// Paths for a test's scratch files: test programs run side by side, so a fixed name in the shared
// temporary folder would let one program's file be overwritten or removed by another's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace veltrano::test {

// A path in the temporary folder for `name`, unique to this process.
inline std::string ScratchPath(std::string_view name) {
  return ::testing::TempDir() + "veltrano_" + std::to_string(getpid()) + "_" + std::string(name);
}

}  // namespace veltrano::test
