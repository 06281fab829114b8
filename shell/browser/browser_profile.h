// The browser's profile: in memory only (the engine's default, off the record), or, when the
// user keeps browsing data, one on disk so that logins survive a restart: cookies (session
// cookies included) and site storage under $XDG_DATA_HOME/veltrano/profile, the cache under
// $XDG_CACHE_HOME/veltrano/profile.
#pragma once

#include <QString>

class QWebEngineProfile;

namespace veltrano {

// The folders of the profile on disk.
QString ProfileStoragePath();
QString ProfileCachePath();

// The profile for the browser: the default one (in memory) unless `keep_on_disk`. A profile on
// disk is made without a parent: it must outlive every page using it, so its owner takes it only
// once the browser exists (QObject deletes children in the order they were added). A removal
// asked for by ClearProfileOnDisk happens here, before the engine opens the folders.
QWebEngineProfile* MakeBrowserProfile(bool keep_on_disk);

// Removes what the profile on disk holds. `in_use`: the running browser uses it, so its cookies,
// cache and visited links are cleared through the engine now and its folders are removed at the
// next start; otherwise the folders go now. Returns false when something could not be removed.
bool ClearProfileOnDisk(QWebEngineProfile* in_use);

}  // namespace veltrano
