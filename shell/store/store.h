// The window's store: one SQLite file (StoreFile) and the tables kept in it, the 关注 list
// (FollowedPages) and what is kept of browsing when the user asks (BrowsingRecord). Built once,
// on the GUI thread, and used there only.
#pragma once

#include <QString>

#include "shell/store/browsing_record.h"
#include "shell/store/followed_pages.h"
#include "shell/store/store_file.h"

namespace veltrano {

class Store {
 public:
  // Opens the database at `path` (StoreFilePath() for the window); never fails, see StoreFile.
  explicit Store(const QString& path) : file_(path) {}

  FollowedPages& Followed() { return followed_; }
  BrowsingRecord& Browsing() { return browsing_; }
  // What opening had to do, for one notice; empty when the file opened as it was.
  const QString& OpeningNotice() const { return file_.OpeningNotice(); }

 private:
  StoreFile file_;
  FollowedPages followed_{file_.Database()};
  BrowsingRecord browsing_{file_.Database()};
};

}  // namespace veltrano
