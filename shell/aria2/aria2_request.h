// What one download becomes when it goes to aria2: the address, the name to save under, the
// referer and the cookie header. Made here, from a decoded list entry and its page, so every
// caller hands aria2 the same thing.
#pragma once

#include <QString>

#include "text/text.h"

namespace veltrano {

class CookieMirror;

// Why an address is not offered to aria2, for the greyed menu entry.
inline constexpr const char* kAria2SchemesHint =
    "aria2 只下载 http、https、ftp、sftp 和 magnet 地址";

// One download as aria2.addUri gets it.
struct Aria2Request {
  QString url;            // the address, pure ASCII (DownloadAddress)
  QString name;           // the file name to save under (DownloadName); empty: aria2's choice
  QString referer;        // the film page's address (RefererAddress); empty: none
  QString cookie_header;  // "Cookie: ..." for an http(s) address; empty: none
};

// The download of `address` (a decoded entry) for aria2: the address as 复制下载地址 copies it,
// its DownloadName, `page` as referer and, for http and https, the cookies for its host.
Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies);

// `address` (a decoded entry) as aria2 gets it, Aria2Request::url: as 复制下载地址 copies it.
QString Aria2Address(const Text& address);

// Whether aria2 downloads `address` (a decoded entry): http, https, ftp, sftp and magnet.
bool CanHandToAria2(const Text& address);

}  // namespace veltrano
