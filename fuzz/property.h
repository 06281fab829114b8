// What the property fuzz targets share: a check that, when a property fails, prints what failed
// and the input, then aborts, so libFuzzer and the corpus replay both stop on it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace veltrano::fuzz {

inline void Require(bool holds, const char* property, std::string_view input) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\ninput (%zu bytes):", property, input.size());
  for (const char c : input) std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace veltrano::fuzz
