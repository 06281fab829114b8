// The window tests' entry point: one QApplication for the whole run, created before the first
// test and destroyed after the last, started as the program starts. Listing the tests needs no
// display. Several tests share a process, so each starts with settings and data folders of its
// own: what one test writes (the settings file, the store, aria2's session) never meets the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "shell/browser/engine_flags.h"
#include "shell/startup/startup.h"
#include "shell/startup/translations.h"
#include "tests/support/xdg_home.h"

namespace {

class QtApplicationEnvironment : public testing::Environment {
 public:
  QtApplicationEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  // Starts the program's way (engine switches, sandbox, identity, translations), on a desktop
  // of the run's own.
  void SetUp() override {
    ASSERT_TRUE(veltrano::test::UseTemporaryXdgHomes());
    veltrano::ApplyEngineSwitches(1, argv_);
    veltrano::DisableWebEngineSandboxForRoot();
    veltrano::SetApplicationIdentity();
    application_ = std::make_unique<QApplication>(argc_, argv_);
    ASSERT_TRUE(veltrano::InstallChineseTranslations().isEmpty());
  }
  void TearDown() override { application_.reset(); }

 private:
  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> application_;
};

// Points the XDG homes at fresh folders before each test.
class FreshHomesPerTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    if (!veltrano::test::UseTemporaryXdgHomes()) ADD_FAILURE() << "no fresh XDG homes";
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new QtApplicationEnvironment(argc, argv));
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHomesPerTest);
  return RUN_ALL_TESTS();
}
