#include "cli/page_output.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace veltrano {
namespace {

// A page whose work threw prints as a failed page: an empty line, and a reason naming the error.
TEST(FailedPage, PrintsAsAFailedPageWithTheReason) {
  const struct {
    const char* name;
    std::exception_ptr error;
    const char* reason;
  } cases[] = {
      {"standard exception", std::make_exception_ptr(std::runtime_error("out of threads")),
       "veltrano-convert: http://h/: internal error: out of threads\n"},
      {"anything else", std::make_exception_ptr(42),
       "veltrano-convert: http://h/: internal error: an exception of unknown type\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalText text("UTF-8");
    const Conversion page = FailedPage(c.error);
    EXPECT_FALSE(page.ok());
    EXPECT_EQ(PageLines("http://h/", "http://h/", page, EntriesToPrint(page, CliOptions()),
                        OutputForm::kText, {text, text}),
              "\n");
    EXPECT_EQ(ReasonLines("http://h/", page, false, text), c.reason);
  }
}

}  // namespace
}  // namespace veltrano
