// What the window says about a conversion, in Chinese, for its notice and the batch's rows: why
// a conversion gave nothing (one table for the notice, one of short words for a batch row), that a
// fetch is under way, how many addresses a list held, and that the list came from the browser's
// copy of the page. The command line keeps its English
// reasons (DescribeFailure).
#pragma once

#include <QString>
#include <chrono>
#include <cstddef>

#include "extract/fetch/conversion.h"
#include "text/text.h"

namespace veltrano {

// Shown while the fetch runs: the first after kFetchingDelay, the second after kEscHintDelay.
inline constexpr const char* kFetchingNotice = "正在获取页面…";
inline constexpr const char* kFetchingEscNotice = "正在获取页面… 按 Esc 放弃并关闭窗口";
inline constexpr std::chrono::milliseconds kFetchingDelay{500};
inline constexpr std::chrono::milliseconds kEscHintDelay{2000};
// A batch row whose list came from the browser's copy of its page.
inline constexpr const char* kViaBrowserMark = "经浏览器";

// The reason `failure` gave nothing for `address` (the address fetched), e.g. "本页没有下载列表"
// or "无法连接 127.0.0.1:8140". A final HTTP status outside 2xx (0: none arrived) stands in for
// "no list" as "HTTP 404", and follows any other reason in brackets. Empty for kNone.
QString FailureReason(ConversionFailure failure, long http_status, const Text& address);

// A batch row's reason in a few grey words, e.g. "没有下载地址" or "连接失败", followed by
// "（HTTP 404）" when the final status was outside 2xx. Empty for kNone.
QString ShortFailureReason(ConversionFailure failure, long http_status);

// The notice after a failed conversion: FailureReason, then, when `box_lost_text`, that Ctrl+Z
// brings the boxes' text back.
QString FailureNotice(ConversionFailure failure, long http_status, const Text& address,
                      bool box_lost_text);

// The notice after a conversion whose list held `entries` addresses (`more`: and others past
// the part read): where to find them all. Empty for fewer than two.
QString EntriesNotice(std::size_t entries, bool more);

// The notice after the list came from the browser's copy of the page because the fixed request
// got `http_status` and no list: "已从浏览器中的页面取得（网站拒绝了直接获取：HTTP 503）", or for a
// success status "已从浏览器中的页面取得（直接获取的页面没有下载列表）", followed by
// EntriesNotice's words for `entries` and `more` when it has any.
QString BrowserCopyNotice(long http_status, std::size_t entries, bool more);

// FailureNotice for a page whose copy in the browser was not taken because the browser ended on
// `host` (host[:port]), another host than the page's: FailureReason, that the browser went to
// `host`, then the Ctrl+Z hint when `box_lost_text`.
QString OtherHostNotice(ConversionFailure failure, long http_status, const Text& address,
                        bool box_lost_text, const QString& host);

}  // namespace veltrano
