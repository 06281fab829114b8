// What one download becomes when it goes to aria2: the address, the name to save under, the
// referer and the cookie header. Made here, from a decoded list entry and its page, so every
// caller hands aria2 the same thing.
#pragma once

#include <QString>
#include <string>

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
  QString referer;        // the film page as RefererAddress gives it; empty: none
  QString cookie_header;  // "Cookie: ..." for an http(s) address; empty: none
  bool magnet = false;    // a magnet: address, which aria2 fetches over BitTorrent
};

// The download of `address` (a decoded entry) for aria2: the address as 复制下载地址 copies it,
// its DownloadName, `page` as referer (without user name, password and fragment) and, for http
// and https, the browser's cookies for its host.
Aria2Request Aria2RequestFor(const Text& address, const Text& page, const CookieMirror& cookies);

// `address` (a decoded entry) as aria2 gets it, Aria2Request::url: as 复制下载地址 copies it.
QString Aria2Address(const Text& address);

// `request` sent to `final_address` instead (where its redirects ended, as the fetch sent it),
// with the browser's cookies for that address only. An empty `final_address` (the redirects
// could not be followed) keeps the address and drops the cookies, so none can reach another host.
Aria2Request AtFinalAddress(Aria2Request request, const std::string& final_address,
                            const CookieMirror& cookies);

// Whether aria2 downloads `address` (a decoded entry): http, https, ftp, sftp and magnet.
bool CanHandToAria2(const Text& address);

}  // namespace veltrano
