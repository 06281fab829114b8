#include "shell/browser/browser_profile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kStorageName = u"veltrano"_s;
const QString kProfileFolder = u"/veltrano/profile"_s;
const QString kCacheFolder = u"/veltrano/profile"_s;
// Left beside the profile when it was cleared while in use: the folders go at the next start.
const QString kClearMarker = u"/veltrano/profile.clear"_s;

QString DataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

bool RemoveFolders() {
  bool removed = QDir(ProfileStoragePath()).removeRecursively();
  removed = QDir(ProfileCachePath()).removeRecursively() && removed;
  return removed &&
         (!QFile::exists(DataHome() + kClearMarker) || QFile::remove(DataHome() + kClearMarker));
}

}  // namespace

QString ProfileStoragePath() { return DataHome() + kProfileFolder; }

QString ProfileCachePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + kCacheFolder;
}

QWebEngineProfile* MakeBrowserProfile(bool keep_on_disk) {
  if (QFile::exists(DataHome() + kClearMarker)) RemoveFolders();
  if (!keep_on_disk) return QWebEngineProfile::defaultProfile();
  // Only the owner reads the folders: they hold logins.
  for (const QString& folder : {ProfileStoragePath(), ProfileCachePath()}) {
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  auto* profile = new QWebEngineProfile(kStorageName);
  profile->setPersistentStoragePath(ProfileStoragePath());
  profile->setCachePath(ProfileCachePath());
  profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  // A login is often a session cookie; kept, it is what lets the login survive a restart.
  profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  return profile;
}

bool ClearProfileOnDisk(QWebEngineProfile* in_use) {
  if (in_use == nullptr || in_use->isOffTheRecord()) return RemoveFolders();
  in_use->cookieStore()->deleteAllCookies();
  in_use->clearHttpCache();
  in_use->clearAllVisitedLinks();
  QFile marker(DataHome() + kClearMarker);
  return marker.open(QIODevice::WriteOnly);
}

}  // namespace veltrano
