// The user's settings: the 设置 dialog opened from each box's menu by its keys, the file it
// writes, and what the window makes of a file written by hand, broken or not. The run's own
// XDG_CONFIG_HOME (tests/support/xdg_home.h) holds the file; each test starts without one.
#include "shell/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/menus/edit_box_menu.h"
#include "shell/settings/search_host.h"
#include "shell/settings/settings_dialog.h"
#include "tests/support/shown_window.h"
#include "tests/support/xdg_home.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;
using test::kGuiTimeout;

// Writes `content` as the settings file.
void WriteSettingsFile(const std::string& content) {
  const std::filesystem::path path = SettingsFilePath().toStdString();
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc | std::ios::binary) << content;
}

void RemoveSettingsFile() {
  std::error_code ignored;
  std::filesystem::remove_all(SettingsFilePath().toStdString(), ignored);
}

// The host part of the browser addresses a window was asked to show.
class NavigationLog {
 public:
  explicit NavigationLog(MainWindow& window) {
    window.Browser().SetAboutToNavigateHandler([this, &window]() -> std::optional<bool> {
      const std::string address(window.Browser().Address().bytes());
      hosts_.push_back(QUrl(QString::fromStdString(address)).authority().toStdString());
      return false;
    });
  }
  const std::vector<std::string>& hosts() const { return hosts_; }

 private:
  std::vector<std::string> hosts_;
};

class SettingsTest : public test::ShownWindowTest {
 protected:
  void SetUp() override {
    RemoveSettingsFile();
    test::ShownWindowTest::SetUp();
    ASSERT_TRUE(WaitForStartPage());
  }
  void TearDown() override { RemoveSettingsFile(); }

  // Opens the 设置 dialog from the menu of the box named `box` by the entry's key.
  QDialog* OpenDialog(const char* box) {
    QMenu* menu = OpenBoxMenu(box);
    if (menu == nullptr) return nullptr;
    QTest::keyClick(menu, Qt::Key_G);
    QDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          dialog = window_.findChild<QDialog*>(QString::fromUtf8(kSettingsDialogName));
          return dialog != nullptr && dialog->isVisible();
        },
        kGuiTimeout.count());
    return dialog;
  }

  static QLineEdit* Field(QDialog& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QString::fromUtf8(name));
  }

  // Replaces the field's text by typing, as the user would.
  static void Type(QLineEdit& field, const QString& text) {
    field.setFocus();
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    TypeText(&field, text);
  }

  // Types a keyword into 编辑框3 and clicks 搜索; returns the host the browser was sent to.
  static std::string SearchHostReached(MainWindow& window) {
    NavigationLog log(window);
    SetEditText(window.KeywordBox(), "film");
    QTest::mouseClick(&window.SearchButton(), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return !log.hosts().empty(); }, kGuiTimeout.count());
    return log.hosts().empty() ? std::string() : log.hosts().front();
  }
};

TEST_F(SettingsTest, SearchSiteSetInTheDialogIsAskedNext) {
  // The build setting by default; the test program is built for none, as the shipped one is.
  EXPECT_EQ(window_.UserSettings().SearchHost(), QString::fromLatin1(kSearchHost));

  for (const char* box : {"编辑框1", "编辑框2", "编辑框3"}) {
    SCOPED_TRACE(box);
    QDialog* dialog = OpenDialog(box);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, kGuiTimeout.count()));
  }

  QDialog* dialog = OpenDialog("编辑框3");
  ASSERT_NE(dialog, nullptr);
  Type(*Field(*dialog, kSearchHostFieldName), u"127.0.0.1:8081"_s);
  Type(*Field(*dialog, kAria2SecretFieldName), u"s3cret"_s);
  QTest::keyClick(Field(*dialog, kAria2SecretFieldName), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, kGuiTimeout.count()));

  EXPECT_EQ(SearchHostReached(window_), "127.0.0.1:8081");
  // Kept by hand-readable keys, readable only by the user: it holds the secret.
  const std::string file = test::FileContent(SettingsFilePath().toStdString());
  EXPECT_NE(file.find("[search]\nhost=127.0.0.1:8081\n"), std::string::npos) << file;
  EXPECT_NE(file.find("[aria2]\nrpc=\nsecret=s3cret\n"), std::string::npos) << file;
  struct stat status = {};
  ASSERT_EQ(stat(SettingsFilePath().toLocal8Bit().constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, DialogNamesAMalformedValueAndKeepsTheOldOne) {
  const struct {
    const char* field;
    QString value;
  } kRows[] = {
      {kSearchHostFieldName, u"search.example/x?y"_s},
      {kSearchHostFieldName, u"a b"_s},
      {kAria2RpcFieldName, u"127.0.0.1:6800"_s},
      {kAria2RpcFieldName, u"ftp://127.0.0.1/jsonrpc"_s},
      {kDownloadFolderFieldName, u"films"_s},
      {kProxyFieldName, u"127.0.0.1:3128"_s},
      // The secret and the cookies would cross the network in clear.
      {kAria2RpcFieldName, u"http://192.0.2.1:6800/jsonrpc"_s},
      {kAria2RpcFieldName, u"http://localhost:6800/jsonrpc"_s},
      // A file where the folder should be.
      {kDownloadFolderFieldName, u"/etc/hostname"_s},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.value.toStdString());
    QDialog* dialog = OpenDialog("编辑框2");
    ASSERT_NE(dialog, nullptr);
    Type(*Field(*dialog, row.field), row.value);
    QTest::keyClick(Field(*dialog, row.field), Qt::Key_Return);
    auto* problem = dialog->findChild<QLabel*>(QString::fromUtf8(kSettingsProblemName));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_FALSE(problem->text().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, kGuiTimeout.count()));
    EXPECT_EQ(window_.UserSettings().values(), SettingsValues{});
  }
  EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

TEST_F(SettingsTest, FileWrittenBeforehandIsReadAtTheNextStartAndMadePrivate) {
  WriteSettingsFile(
      "[search]\nhost=127.0.0.1:9\n[aria2]\nrpc=http://127.0.0.1:6800/jsonrpc\n"
      "secret=a,b\n[download]\nfolder=/srv/films\n");
  std::filesystem::permissions(SettingsFilePath().toStdString(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  MainWindow restarted;
  restarted.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&restarted));
  EXPECT_EQ(SearchHostReached(restarted), "127.0.0.1:9");
  EXPECT_EQ(restarted.UserSettings().values(),
            (SettingsValues{u"127.0.0.1:9"_s, u"http://127.0.0.1:6800/jsonrpc"_s, u"a,b"_s,
                            u"/srv/films"_s}));
  // Written by hand with mode 0644, but it holds the secret.
  struct stat status = {};
  ASSERT_EQ(stat(SettingsFilePath().toLocal8Bit().constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(SettingsFile, BrokenFileOrValuesGiveTheDefaultsAndALineEach) {
  const struct {
    const char* name;
    std::string content;  // empty: a folder stands where the file should be
    SettingsValues expected;
    std::size_t lines;
  } kRows[] = {
      {"unreadable", "", {}, 1},
      {"binary junk", std::string("\x00\xFF[\n=\x01", 6), {}, 1},
      {"junk that is not UTF-8", "[search]\nhost=\xC4\n", {}, 1},
      {"malformed values",
       "[search]\nhost=a b\n[aria2]\nrpc=localhost:6800\nsecret=x\n[download]\nfolder=films\n",
       {{}, {}, u"x"_s, {}},
       3},
      {"remote RPC over plain http, a file as the folder",
       "[aria2]\nrpc=http://192.0.2.1:6800/jsonrpc\nsecret=x\n[download]\nfolder=/etc/hostname\n",
       {{}, {}, u"x"_s, {}},
       2},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    RemoveSettingsFile();
    if (row.content.empty()) {
      std::filesystem::create_directories(SettingsFilePath().toStdString());
    } else {
      WriteSettingsFile(row.content);
    }
    testing::internal::CaptureStderr();
    const Settings settings;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings.values(), row.expected);
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), row.lines) << err;
    EXPECT_EQ(settings.SearchHost(), QString::fromLatin1(kSearchHost));
  }
  // The window still starts, and shows.
  testing::internal::CaptureStderr();
  MainWindow window;
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  (void)testing::internal::GetCapturedStderr();
  RemoveSettingsFile();
}

}  // namespace
}  // namespace veltrano
