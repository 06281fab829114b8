// Included by a test program that fetches from the loopback server: a proxy set in the
// environment must not take those requests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrano::test {

class DirectLoopback : public ::testing::Environment {
 public:
  void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }
};

[[maybe_unused]] inline const auto* const kDirectLoopback =
    ::testing::AddGlobalTestEnvironment(new DirectLoopback);

}  // namespace veltrano::test
