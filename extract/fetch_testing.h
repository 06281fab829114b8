// A seam for tests of the fetch's fail-closed set-up; production code never calls it.
#pragma once

namespace veltrano::testing {

// Makes every later fetch in this process act as if libcurl refused the option `curl_option` (a
// CURLoption value); 0 restores libcurl's own answers.
void SimulateRefusedCurlOption(int curl_option);

}  // namespace veltrano::testing
