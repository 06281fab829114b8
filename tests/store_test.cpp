// The store on real SQLite files: checks of followed pages as sequences of lists, the bounds, the
// browsing record, files that are damaged or newer, and a writer killed in the middle of checks.
// Its own main: Qt SQL loads its driver through a QCoreApplication, and the program doubles as
// the writer the kill test starts (--write-checks PATH).
#include "shell/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The POSIX spawn call needs the environment passed in explicitly; the writer gets this process's
// environment.
extern char** environ;

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

// Builds `Text` values from raw byte strings, so cases can be written as plain literals.
std::vector<Text> Texts(const std::vector<std::string>& bytes) {
  std::vector<Text> texts;
  for (const std::string& b : bytes) texts.emplace_back(b);
  return texts;
}

// Turns `Text` values back into their bytes, so results compare with the cases' byte strings.
std::vector<std::string> Bytes(const std::vector<Text>& texts) {
  std::vector<std::string> bytes;
  for (const Text& t : texts) bytes.emplace_back(t.bytes());
  return bytes;
}

// One fixed instant for every check, so timestamps read back after a restart compare exactly.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000);

class StoreTest : public testing::Test {
 protected:
  // The `veltrano` subfolder does not exist until the `Store` creates it;
  // `TheFileIsPrivateAndInWalMode` checks that folder's mode.
  QString Path() const { return folder_.path() + u"/veltrano/veltrano.db"_s; }
  QTemporaryDir folder_;
};

// One page's history: the lists its checks return, and what the store should make of them.
struct CheckCase {
  const char* name;
  std::vector<std::vector<std::string>> lists;  // each check's list, in order
  std::vector<std::string> new_at_last;         // what the last check found new
  std::vector<std::string> kept;                // every entry kept, in the order first seen
  std::vector<std::string> unseen;              // new and not yet seen after the last check
};

// Each case gets a fresh file and one followed page, then records its lists in order. For example,
// with {a}, {a,b}, {a,b}, the last check finds nothing new, yet b stays unseen until `MarkSeen`.
TEST_F(StoreTest, ChecksFindWhatNoEarlierCheckListed) {
  const CheckCase cases[] = {
      {"first check only learns the list", {{"a", "b", "c"}}, {}, {"a", "b", "c"}, {}},
      {"three then five marks two new",
       {{"a", "b", "c"}, {"a", "b", "c", "d", "e"}},
       {"d", "e"},
       {"a", "b", "c", "d", "e"},
       {"d", "e"}},
      {"new stays new over a check that adds nothing",
       {{"a"}, {"a", "b"}, {"a", "b"}},
       {},
       {"a", "b"},
       {"b"}},
      {"a shrinking list loses nothing", {{"a", "b", "c"}, {"c"}}, {}, {"a", "b", "c"}, {}},
      {"a reordered list finds nothing new",
       {{"a", "b", "c"}, {"c", "a", "b"}},
       {},
       {"a", "b", "c"},
       {}},
      {"new entries on top count in list order",
       {{"a"}, {"c", "b", "a"}},
       {"c", "b"},
       {"a", "c", "b"},
       {"c", "b"}},
      {"an entry twice in one list counts once",
       {{"a"}, {"b", "b", "a"}},
       {"b"},
       {"a", "b"},
       {"b"}},
      {"entries differ by their decoded bytes",
       {{"ftp://x/\xD6\xD0"}, {"ftp://x/\xD6\xD0", "ftp://x/%D6%D0", "ftp://x/\xE4\xB8\xAD"}},
       {"ftp://x/%D6%D0", "ftp://x/\xE4\xB8\xAD"},
       {"ftp://x/\xD6\xD0", "ftp://x/%D6%D0", "ftp://x/\xE4\xB8\xAD"},
       {"ftp://x/%D6%D0", "ftp://x/\xE4\xB8\xAD"}},
      {"quotes and statements are kept as bytes",
       {{"a"}, {"a", "b'\"); DROP TABLE page_entry; --"}},
       {"b'\"); DROP TABLE page_entry; --"},
       {"a", "b'\"); DROP TABLE page_entry; --"},
       {"b'\"); DROP TABLE page_entry; --"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    Store store(folder.path() + u"/veltrano.db"_s);
    ASSERT_EQ(store.Followed().Follow(Text("http://127.0.0.1/series"), u"剧"_s),
              FollowOutcome::kFollowed);
    // The only page followed, so it is the first in `Pages()`.
    const qint64 id = store.Followed().Pages().at(0).id;
    std::optional<std::vector<Text>> found;
    for (const auto& list : c.lists) {
      // Only the last check's result is compared; each earlier one must still succeed.
      found = store.Followed().RecordCheck(id, Texts(list), kNow);
      ASSERT_TRUE(found);
    }
    EXPECT_EQ(Bytes(*found), c.new_at_last);
    std::vector<std::string> kept;
    for (const PageEntry& entry : store.Followed().Entries(id))
      kept.emplace_back(entry.address.bytes());
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(Bytes(store.Followed().NewEntries(id)), c.unseen);
    const FollowedPage page = *store.Followed().Page(id);
    // The page's counters must agree with the entries actually listed.
    EXPECT_EQ(page.entry_count, c.kept.size());
    EXPECT_EQ(page.new_count, c.unseen.size());
    // `MarkSeen` clears the unseen entries, whatever the case left behind.
    ASSERT_TRUE(store.Followed().MarkSeen(id));
    EXPECT_TRUE(store.Followed().NewEntries(id).empty());
  }
}

// A failure records its reason and time, but leaves the entries from the last good check alone.
TEST_F(StoreTest, AFailedCheckKeepsTheEntriesAndSaysWhy) {
  Store store(Path());
  store.Followed().Follow(Text("http://127.0.0.1/a"), u"甲"_s);
  const qint64 id = store.Followed().Pages().at(0).id;
  ASSERT_TRUE(store.Followed().RecordCheck(id, Texts({"a", "b"}), kNow));
  ASSERT_TRUE(store.Followed().RecordFailure(id, u"HTTP 404"_s, kNow.addSecs(60)));
  FollowedPage page = *store.Followed().Page(id);
  EXPECT_EQ(page.failure, u"HTTP 404"_s);
  EXPECT_EQ(page.entry_count, 2u);
  EXPECT_EQ(page.checked, kNow.addSecs(60));
  // The next good check clears the reason and still compares with what the page had.
  EXPECT_EQ(Bytes(*store.Followed().RecordCheck(id, Texts({"a", "b", "c"}), kNow)),
            std::vector<std::string>{"c"});
  EXPECT_TRUE(store.Followed().Page(id)->failure.isEmpty());
  // `id + 1` names no followed page, so both the check and the failure report failure.
  EXPECT_FALSE(store.Followed().RecordCheck(id + 1, Texts({"a"}), kNow));
  EXPECT_FALSE(store.Followed().RecordFailure(id + 1, u"x"_s, kNow));
}

TEST_F(StoreTest, PagesEntriesAndSwitchesAreReadBackAfterARestart) {
  qint64 id = 0;
  {
    Store store(Path());
    EXPECT_TRUE(store.OpeningNotice().isEmpty());
    EXPECT_EQ(store.Followed().Follow(Text("http://127.0.0.1/a"), u"甲"_s),
              FollowOutcome::kFollowed);
    EXPECT_EQ(store.Followed().Follow(Text("http://127.0.0.1/a"), u"甲"_s),
              FollowOutcome::kAlreadyFollowed);
    id = store.Followed().Pages().at(0).id;
    store.Followed().RecordCheck(id, Texts({"a"}), kNow);
    store.Followed().RecordCheck(id, Texts({"a", "b"}), kNow);
    ASSERT_TRUE(store.Followed().SetAutoDownload(id, true));
  }
  Store store(Path());
  EXPECT_TRUE(store.OpeningNotice().isEmpty());
  const std::vector<FollowedPage> pages = store.Followed().Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].address, Text("http://127.0.0.1/a"));
  EXPECT_EQ(pages[0].title, u"甲"_s);
  EXPECT_TRUE(pages[0].auto_download);
  EXPECT_EQ(pages[0].checked, kNow);
  // The second check found b new; it stays unseen across the restart.
  EXPECT_EQ(Bytes(store.Followed().NewEntries(id)), std::vector<std::string>{"b"});
}

// `Unfollow` returns a copy of the page, which `Restore` puts back whole.
TEST_F(StoreTest, UnfollowIsUndoneWithEverythingThePageHad) {
  Store store(Path());
  store.Followed().Follow(Text("http://127.0.0.1/a"), u"甲"_s);
  store.Followed().Follow(Text("http://127.0.0.1/b"), u"乙"_s);
  const qint64 id = store.Followed().Pages().at(0).id;
  store.Followed().RecordCheck(id, Texts({"a"}), kNow);
  store.Followed().RecordCheck(id, Texts({"a", "b"}), kNow);
  store.Followed().SetAutoDownload(id, true);
  const std::optional<FollowedPage> before = store.Followed().Page(id);
  std::optional<FollowedPageCopy> copy = store.Followed().Unfollow(id);
  ASSERT_TRUE(copy);
  // The other followed page remains, while the unfollowed page's entries are gone.
  EXPECT_EQ(store.Followed().Pages().size(), 1u);
  EXPECT_TRUE(store.Followed().Entries(id).empty());
  // The page is no longer followed, so a second unfollow gives nothing.
  EXPECT_FALSE(store.Followed().Unfollow(id));
  ASSERT_TRUE(store.Followed().Restore(*copy));
  const std::optional<FollowedPage> after = store.Followed().Page(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->address, before->address);
  EXPECT_EQ(after->new_count, 1u);
  EXPECT_EQ(after->entry_count, 2u);
  EXPECT_TRUE(after->auto_download);
  // The page's checks count too: its next check still finds only what is new.
  EXPECT_EQ(Bytes(*store.Followed().RecordCheck(id, Texts({"a", "b", "c"}), kNow)),
            std::vector<std::string>{"c"});
  // `Restore` refuses a copy whose page is followed again.
  EXPECT_FALSE(store.Followed().Restore(*copy));  // followed again meanwhile
}

// Following stops at `kMaxFollowedPages`, and every page already followed stays.
TEST_F(StoreTest, ListsAreBounded) {
  Store store(Path());
  for (std::size_t i = 0; i < kMaxFollowedPages; ++i) {
    ASSERT_EQ(store.Followed().Follow(Text("http://127.0.0.1/" + std::to_string(i)), {}),
              FollowOutcome::kFollowed);
  }
  EXPECT_EQ(store.Followed().Follow(Text("http://127.0.0.1/over"), {}), FollowOutcome::kListFull);
  EXPECT_EQ(store.Followed().Pages().size(), kMaxFollowedPages);

  // A page keeps the entries its latest checks listed: the oldest unlisted ones go first.
  const qint64 id = store.Followed().Pages().at(0).id;
  std::vector<std::string> first;
  for (std::size_t i = 0; i < kMaxEntriesPerPage; ++i) first.push_back("old" + std::to_string(i));
  ASSERT_TRUE(store.Followed().RecordCheck(id, Texts(first), kNow));
  // The page is full. The latest check lists old4999 and two new entries, so the two oldest
  // entries not listed, old0 and old1, are dropped. That leaves old2 first and new1 last.
  const std::vector<std::string> later = {"old4999", "new0", "new1"};
  EXPECT_EQ(Bytes(*store.Followed().RecordCheck(id, Texts(later), kNow)),
            (std::vector<std::string>{"new0", "new1"}));
  const std::vector<PageEntry> kept = store.Followed().Entries(id);
  ASSERT_EQ(kept.size(), kMaxEntriesPerPage);
  EXPECT_EQ(kept.front().address, Text("old2"));
  EXPECT_EQ(kept.back().address, Text("new1"));

  std::vector<SentDownload> sent;
  // One more record than `kMaxSentRecords`; the first recorded, /0, is the one dropped.
  for (std::size_t i = 0; i <= kMaxSentRecords; ++i) {
    sent.push_back({u"ftp://127.0.0.1/%1"_s.arg(i), {}, {}, kNow});
  }
  ASSERT_TRUE(store.Browsing().RecordSent(sent));
  const QSet<QString> among = store.Browsing().SentAmong(
      {u"ftp://127.0.0.1/0"_s, u"ftp://127.0.0.1/1"_s, u"ftp://127.0.0.1/100000"_s});
  EXPECT_EQ(among, (QSet<QString>{u"ftp://127.0.0.1/1"_s, u"ftp://127.0.0.1/100000"_s}));
}

TEST_F(StoreTest, TheBrowsingRecordIsKeptAndClearedAtOnce) {
  {
    Store store(Path());
    ASSERT_TRUE(store.Browsing().RecordSent(
        {{u"ftp://127.0.0.1/a.mkv"_s, u"http://127.0.0.1/p"_s, u"a.mkv"_s, kNow},
         {u"ftp://127.0.0.1/b.mkv"_s, {}, {}, kNow}}));
    // The recent conversions come back in the order given, with non-UTF-8 bytes intact.
    ASSERT_TRUE(store.Browsing().KeepRecent({{Text("http://127.0.0.1/2"), Text("ftp://x/\xD6\xD0")},
                                             {Text("http://127.0.0.1/1"), Text("b")}}));
  }
  Store store(Path());
  EXPECT_EQ(store.Browsing().Recent(),
            (std::vector<ConversionRecord>{{Text("http://127.0.0.1/2"), Text("ftp://x/\xD6\xD0")},
                                           {Text("http://127.0.0.1/1"), Text("b")}}));
  EXPECT_EQ(store.Browsing().SentAmong({u"ftp://127.0.0.1/a.mkv"_s, u"ftp://127.0.0.1/c.mkv"_s}),
            QSet<QString>{u"ftp://127.0.0.1/a.mkv"_s});
  // `Clear` reports how many conversions and sent records it removed.
  const std::optional<ClearedRecord> cleared = store.Browsing().Clear();
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->conversions, 2u);
  EXPECT_EQ(cleared->sent, 2u);
  EXPECT_TRUE(store.Browsing().Recent().empty());
  EXPECT_TRUE(store.Browsing().SentAmong({u"ftp://127.0.0.1/a.mkv"_s}).isEmpty());
  // Cleared means gone from the file, not only unlinked from the tables.
  QFile file(Path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("a.mkv"));
}

TEST_F(StoreTest, TheFileIsPrivateAndInWalMode) {
  Store store(Path());
  store.Followed().Follow(Text("http://127.0.0.1/a"), {});
  struct stat file {};
  struct stat folder {};
  ASSERT_EQ(stat(QFile::encodeName(Path()).constData(), &file), 0);
  ASSERT_EQ(stat(QFile::encodeName(folder_.path() + u"/veltrano"_s).constData(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // A separately named connection reads the file beside the `Store`'s own.
  QSqlDatabase reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reader"_s);
  {
    reader.setDatabaseName(Path());
    ASSERT_TRUE(reader.open());
    QSqlQuery mode(u"PRAGMA journal_mode"_s, reader);
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.value(0).toString(), u"wal"_s);
    QSqlQuery version(u"PRAGMA user_version"_s, reader);
    ASSERT_TRUE(version.next());
    EXPECT_EQ(version.value(0).toInt(), kStoreSchemaVersion);
    reader.close();
  }
  // Qt's connection must have no live handle left before `removeDatabase`.
  reader = QSqlDatabase();
  QSqlDatabase::removeDatabase(u"reader"_s);
}

// A file the store cannot use: either given bytes, or a real database marked with a schema
// version.
struct UnusableFileCase {
  const char* name;
  QByteArray content;       // written as the file, unless empty
  int user_version;         // set on a real database when content is empty
  const char* notice_part;  // in the notice
};

// An unusable file is renamed `veltrano.db.broken-` with an eight-digit and a six-digit group, and
// its bytes are unchanged. The notice names the reason, and a new empty store works at once.
TEST_F(StoreTest, AnUnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
  const UnusableFileCase cases[] = {
      {"not a database", QByteArray("This is not an SQLite file, only text.\n").repeated(200), 0,
       "已损坏"},
      {"a damaged header", QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\xFF'), 0,
       "已损坏"},
      {"a newer schema", {}, kStoreSchemaVersion + 1, "更新的版本"},
  };
  for (const UnusableFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString path = folder.path() + u"/veltrano.db"_s;
    // The newer-schema case makes a real database with `Store`, then raises its `user_version`
    // through a raw connection.
    if (c.content.isEmpty()) {
      {
        Store store(path);
        store.Followed().Follow(Text("http://127.0.0.1/a"), {});
      }
      QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
      raw.setDatabaseName(path);
      ASSERT_TRUE(raw.open());
      QSqlQuery(u"PRAGMA user_version=%1"_s.arg(c.user_version), raw);
      raw.close();
      raw = QSqlDatabase();
      QSqlDatabase::removeDatabase(u"raw"_s);
    } else {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    // The bytes are taken before the `Store` opens the file, to compare with the file moved aside.
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    Store store(path);
    EXPECT_TRUE(store.OpeningNotice().contains(QString::fromUtf8(c.notice_part)))
        << store.OpeningNotice().toStdString();
    EXPECT_TRUE(store.Followed().Pages().empty());
    EXPECT_EQ(store.Followed().Follow(Text("http://127.0.0.1/b"), {}), FollowOutcome::kFollowed);
    const QStringList aside = QDir(folder.path()).entryList({u"veltrano.db.broken-*"_s});
    ASSERT_FALSE(aside.isEmpty());
    QFile moved(folder.path() + u'/' + aside.first());
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), bytes);
    EXPECT_TRUE(QRegularExpression(u"^veltrano\\.db\\.broken-\\d{8}-\\d{6}$"_s)
                    .match(aside.first())
                    .hasMatch());
  }
}

// The kill test's writer: follows kKillPages pages, then checks them over and over, each check k
// of a page listing 2k + 1 entries, two more than the one before: a page holds an odd number of
// entries unless a check was written in part.
constexpr int kKillPages = 50;

int WriteChecksForever(const QString& path) {
  Store store(path);
  for (int i = 0; i < kKillPages; ++i) {
    store.Followed().Follow(Text("http://127.0.0.1/" + std::to_string(i)), {});
  }
  for (int check = 1;; ++check) {
    std::vector<Text> list;
    for (int e = 0; e < 2 * check + 1; ++e) {
      list.emplace_back("ftp://127.0.0.1/" + std::to_string(e));
    }
    for (const FollowedPage& page : store.Followed().Pages()) {
      if (!store.Followed().RecordCheck(page.id, list, kNow)) return 1;
    }
  }
}

// Runs the writer as a child, by this same program with `--write-checks`, and kills it without
// warning. It then checks that the store reopens cleanly with only whole checks kept.
TEST_F(StoreTest, AWriterKilledMidCheckLeavesEveryPageWholeAndNoEntryTwice) {
  const QByteArray path = QFile::encodeName(Path());
  const std::string self = QCoreApplication::applicationFilePath().toStdString();
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--write-checks"),
                  const_cast<char*>(path.constData()), nullptr};
  pid_t writer = 0;
  ASSERT_EQ(posix_spawn(&writer, self.c_str(), nullptr, nullptr, argv, environ), 0);
  // Killed once a few rounds of checks are in, at whatever point of a check it has reached.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  qint64 checks = 0;
  // Polls through a fresh reader every 20 ms. The last page's count 2k + 1 gives the rounds done:
  // 9 entries means 4 checks. The wait ends after 4 rounds or 60 seconds.
  while (checks < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Store reader(Path());
    const std::vector<FollowedPage> pages = reader.Followed().Pages();
    if (pages.size() == kKillPages)
      checks = (static_cast<qint64>(pages.back().entry_count) - 1) / 2;
  }
  // SIGKILL gives the writer no chance to finish the check in progress or close the file.
  ASSERT_EQ(kill(writer, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  // The writer must have died by the signal; a normal exit means a check failed first.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
  ASSERT_GE(checks, 4);

  Store store(Path());
  // An empty notice means the file was usable and not moved aside.
  EXPECT_TRUE(store.OpeningNotice().isEmpty()) << store.OpeningNotice().toStdString();
  const std::vector<FollowedPage> pages = store.Followed().Pages();
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kKillPages));
  for (const FollowedPage& page : pages) {
    const std::vector<PageEntry> entries = store.Followed().Entries(page.id);
    std::set<std::string> distinct;
    for (const PageEntry& entry : entries) distinct.emplace(entry.address.bytes());
    EXPECT_EQ(distinct.size(), entries.size());
    // Whole checks only: 3 entries at the first, two more at each later one.
    EXPECT_GE(entries.size(), 3u);
    // Each check extends the previous list by two, so an odd count in exact order 0, 1, 2 and so
    // on means no check was half written.
    EXPECT_EQ(entries.size() % 2, 1u);
    for (std::size_t e = 0; e < entries.size(); ++e) {
      EXPECT_EQ(entries[e].address, Text("ftp://127.0.0.1/" + std::to_string(e)));
    }
  }
}

}  // namespace
}  // namespace veltrano

// The `QCoreApplication` exists before any `Store` is used, so Qt SQL can load its driver. Writer
// mode is chosen before googletest reads the arguments.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--write-checks") == 0) {
    return veltrano::WriteChecksForever(QFile::decodeName(argv[2]));
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
