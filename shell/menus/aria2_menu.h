// The result box's entries that hand downloads to aria2: 用 aria2 下载 for the address the box
// holds, and 全部用 aria2 下载 at the end of 全部下载地址 for every entry of the list at once. Each
// download goes with its name (DownloadName), the film page as referer and, for http and https,
// the browser's cookies for the address's host.
#pragma once

#include "shell/desktop/aria2_downloads.h"
#include "text/text.h"

class QMenu;

namespace veltrano {

class Aria2Downloads;
class ConversionHistory;
class CookieMirror;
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
  const CookieMirror& cookies;
  Aria2Downloads& downloads;
  // What was handed to aria2 before; empty while no record is kept.
  SentLookup sent = {};
};

// The download of `address` (a decoded entry) for aria2: the address as 复制下载地址 copies it,
// its DownloadName, `page` as referer and, for http and https, the cookies for its host.
Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies);

// Whether `address`, as 复制下载地址 copies it, has a scheme: what aria2 can be handed.
bool HasDownloadScheme(const Text& address);

// 用 aria2 下载(&W): the result box's address; disabled when it has none with a scheme. The page
// is that of the conversion that gave the address, if this run made one.
void AddAria2Download(QMenu& menu, const Aria2MenuSources& sources);

// 全部用 aria2 下载(&L), after a separator at the end of `every` (the 全部下载地址 submenu): every
// entry of the last list, decoded, all in one call; the page is the last converted one. With a
// record kept (sources.sent), 只下载新的(&N) follows it: the same without those sent before.
void AddAria2DownloadAll(QMenu& every, const Aria2MenuSources& sources);

}  // namespace veltrano
