// The browser engine's switches: added to the user's own, and in force in the running engine.
#include "shell/browser/engine_flags.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "tests/support/browser_page.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// WithEngineSwitches appends the jitless V8 flag and the zh-CN language to the user's switches and
// keeps the others in order. An existing --js-flags gets " --jitless" added to its value, or the
// value becomes "--jitless" when it is empty. It is left alone when the value already holds
// --jitless or --no-jitless. A --lang from the user stops the default one from being added.
TEST(WithEngineSwitches, Table) {
  const struct {
    const char* name;
    QStringList user;
    QStringList expected;
  } cases[] = {
      {"none", {}, {u"--js-flags=--jitless"_s, u"--lang=zh-CN"_s}},
      {"others kept in order",
       {u"--disable-gpu"_s, u"--proxy-server=p:1"_s},
       {u"--disable-gpu"_s, u"--proxy-server=p:1"_s, u"--js-flags=--jitless"_s, u"--lang=zh-CN"_s}},
      {"user's V8 flags merged",
       {u"--js-flags=--expose-gc --max-lazy"_s},
       {u"--js-flags=--expose-gc --max-lazy --jitless"_s, u"--lang=zh-CN"_s}},
      {"empty V8 flags", {u"--js-flags="_s}, {u"--js-flags=--jitless"_s, u"--lang=zh-CN"_s}},
      {"user's choice of jitless mode kept",
       {u"--js-flags=--no-jitless"_s},
       {u"--js-flags=--no-jitless"_s, u"--lang=zh-CN"_s}},
      {"jitless already there",
       {u"--js-flags=--jitless"_s},
       {u"--js-flags=--jitless"_s, u"--lang=zh-CN"_s}},
      {"user's language kept", {u"--lang=en-US"_s}, {u"--lang=en-US"_s, u"--js-flags=--jitless"_s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithEngineSwitches(c.user), c.expected);
  }
}

// Each case checks the split and also the round trip through JoinEngineFlags. Any quotes the join
// puts around values with spaces must be removed again by the split.
TEST(EngineFlags, SplitAndJoinAsTheEngineReadsThem) {
  const struct {
    const char* name;
    QString flags;
    QStringList switches;
  } cases[] = {
      {"empty", u""_s, {}},
      {"spaces around", u"  --a  --b=1 "_s, {u"--a"_s, u"--b=1"_s}},
      {"quoted value with spaces",
       u"--js-flags=\"--x --y\" --c"_s,
       {u"--js-flags=--x --y"_s, u"--c"_s}},
      {"whole switch quoted", u"\"--a=b c\""_s, {u"--a=b c"_s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitEngineFlags(c.flags), c.switches);
    EXPECT_EQ(SplitEngineFlags(JoinEngineFlags(c.switches)), c.switches);
  }
}

class EngineTest : public test::BrowserTest {};

// The page fetches /report with typeof WebAssembly appended; only the "undefined" target is
// served.
TEST_F(EngineTest, ScriptsRunWithoutTheJit) {
  // WebAssembly exists only with the JIT; the page reports what it finds to the server.
  server_.Serve("/probe", test::HtmlPage("<script>fetch('/report?' + typeof WebAssembly)"
                                         ".then(() => document.title = 'reported');</script>"));
  server_.Serve("/report?undefined", test::HtmlPage(""));
  Load(server_.Url("/probe"));
  // Two requests are awaited: the page itself and its report.
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::RequestTargets(server_).size() == 2; },
                              test::kGuiTimeout.count()));
  // Any other target would mean WebAssembly was present in the running engine.
  EXPECT_EQ(test::RequestTargets(server_).back(), "/report?undefined");
}

}  // namespace
}  // namespace veltrano
