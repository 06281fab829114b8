// Where the window's own aria2c keeps its files, and with which modes. Nothing a cookie or the RPC
// secret reaches is left on disk:
// - the secret goes in a configuration file of mode 0600 in the user's runtime folder
//   ($XDG_RUNTIME_DIR, in memory, or else Qt's private folder in the temporary folder), named after
//   the window's process so that one left by a killed window is recognised and removed;
// - aria2c saves its session (options included, so a download's Cookie header too) in that runtime
//   folder; only a copy without any "header=" line is kept in the data folder (mode 0700, the file
//   0600), where the next start reads it, so a resumed download goes without cookies.
#pragma once

#include <QString>

namespace veltrano {

// The session files of one run of aria2c.
struct Aria2SessionFiles {
  QString kept;  // the data folder's copy without headers: aria2c's --input-file
  QString live;  // what aria2c saves: its --save-session
};

// The folder for the secret and the live session, created with mode 0700 when missing; empty
// when there is none.
QString Aria2RuntimeFolder();

// The QTemporaryFile template of this process's secret file, in Aria2RuntimeFolder().
QString Aria2SecretFileTemplate();

// Removes the secret files of windows of this user that no longer run; others' are left alone.
void RemoveStaleAria2SecretFiles();

// Makes the data folder private (0700), keeps a live session a killed run left (or else the kept
// one) without its header lines as the kept file (0600), and removes the live one. Returns the
// two paths, or empty paths and sets `error` when a folder or file cannot be made.
Aria2SessionFiles PrepareAria2Session(QString& error);

// Whether the own aria2c has downloads to resume: a kept session, or a live one a killed run
// left, that is not empty. Cheap: a look at the files' sizes.
bool Aria2SessionHasEntries();

// Once aria2c has ended: keeps `files.live` without header lines as `files.kept` and removes it.
void KeepAria2Session(const Aria2SessionFiles& files);

}  // namespace veltrano
