// A scripted reply carrying an HTML page, for the browser's tests.
#pragma once

#include <string_view>

#include "tests/support/http_server.h"

namespace veltrano::test {

// `body` as a UTF-8 HTML page with status 200; the connection closes after it.
inline Reply HtmlPage(std::string_view body) {
  return Reply::Close(HttpResponse("200 OK", body, "Content-Type: text/html; charset=utf-8\r\n"));
}

}  // namespace veltrano::test
