// The actions bound to the window's buttons and the browser's context menu. Each runs from start
// to end on the event-loop thread and reaches the controls only through the control access; none
// starts while a Convert action waits for its fetch.
#pragma once

#include <string_view>

#include "shell/conversion/action_target.h"
#include "text/text.h"

namespace veltrano {

// 转换: shows the page typed into 编辑框1 (as NormalisePageAddress makes it) in the browser,
// fetches the same address with the browser's cookies, puts the raw first entry of its download
// list into 编辑框1 and its decoded form into 编辑框2. While it fetches the window stays painted
// but takes no input, with a busy cursor; Esc or the close box give the fetch up and close the
// window (see ConversionJobs). A failed or given-up fetch, or a page without the list, leaves
// both boxes empty. The outcome, with every entry of the list, goes to the
// target's ConversionHistory, and the target's notice says it: that the fetch is under way, why
// it gave nothing, or how many addresses the list held.
void ConvertPageAddress(const ActionTarget& target);

// 转换此链接 / 转换此页: puts `address` into 编辑框1, then runs ConvertPageAddress.
void ConvertBrowserAddress(const ActionTarget& target, const Text& address);

// Puts a converted pair back into the boxes, as 最近的转换 does: `page` into 编辑框1 and `result`
// into 编辑框2, each through SetEditText, so Ctrl+Z brings back what the box held. Does nothing
// while a Convert action waits for its fetch.
void ShowConversionPair(const ActionTarget& target, const Text& page, const Text& result);

// What 搜索 says when no search site is set.
inline constexpr const char* kNoSearchSiteNotice = "未设置搜索网站：在任一输入栏右键 → 设置(G)";

// 搜索: shows the results of the search site the settings name (read at each click) for the keyword
// in 编辑框3 in the browser. With no search site set, navigates nowhere and the notice says
// kNoSearchSiteNotice. The other boxes are not touched.
void SearchKeyword(const ActionTarget& target);

// The address on `host` (host[:port]) that searches for `keyword`: ASCII and ideographic spaces
// trimmed from both ends, then every byte other than an ASCII letter, digit or one of
// -._~!$'()*,;:@/?=[] percent-encoded as %XX, so the site is asked for exactly what was typed (GBK
// bytes stay GBK bytes).
Text SearchAddressFor(std::string_view host, const Text& keyword);

}  // namespace veltrano
