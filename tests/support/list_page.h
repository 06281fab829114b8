// A film page reduced to its download list, for the window tests that convert pages.
#pragma once

#include <string>
#include <vector>

#include "tests/support/http_server.h"

namespace veltrano::test {

// A film page whose download list holds `entries`, each quoted as it stands.
inline Reply ListPage(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries) list += (list.empty() ? "\"" : ",\"") + entry + "\"";
  return Reply::Close(HttpResponse(
      "200 OK", "<html><body><script>var g_downUrlList=[" + list + "];</script></body></html>"));
}

}  // namespace veltrano::test
