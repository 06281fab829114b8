// The result box's entries that hand downloads to aria2: 用 aria2 下载 for the address the box
// holds, and 全部用 aria2 下载 at the end of 全部下载地址 for every entry of the list at once. Both
// go through Aria2Downloads::Send with the film page each address came from.
#pragma once

#include "shell/aria2/aria2_downloads.h"

class QMenu;

namespace veltrano {

class Aria2Downloads;
class ConversionHistory;
class EditBox;

inline constexpr const char* kAria2DownloadCaption = "用 aria2 下载(&W)";
inline constexpr const char* kAria2DownloadAllCaption = "全部用 aria2 下载(&L)";
inline constexpr const char* kAria2DownloadNewCaption = "只下载新的(&N)";
// The entries' objectNames, for tests and accessibility tools.
inline constexpr const char* kAria2DownloadName = "用 aria2 下载";
inline constexpr const char* kAria2DownloadAllName = "全部用 aria2 下载";
inline constexpr const char* kAria2DownloadNewName = "只下载新的";

// What the entries need: where the addresses come from and where they go.
struct Aria2MenuSources {
  EditBox& result_box;
  const ConversionHistory& history;
  Aria2Downloads& downloads;
  // What was handed to aria2 before; empty while no record is kept.
  SentLookup sent = {};
};

// 用 aria2 下载(&W): the result box's address; disabled when aria2 cannot take it, with
// kAria2SchemesHint as its tooltip when the box holds an address. The page
// is that of the conversion that gave the address, if this run made one.
void AddAria2Download(QMenu& menu, const Aria2MenuSources& sources);

// 全部用 aria2 下载(&L), after a separator at the end of `every` (the 全部下载地址 submenu): every
// entry of the last list, decoded, all in one call; the page is the last converted one. With a
// record kept (sources.sent), 只下载新的(&N) follows it: the same without those sent before.
void AddAria2DownloadAll(QMenu& every, const Aria2MenuSources& sources);

}  // namespace veltrano
