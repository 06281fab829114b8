// Every text of the 下载 window: its title, its buttons and the state line of its rows, for the
// browser's downloads and aria2's alike, and the question asked before closing while downloads
// run. Placeholders are QString::arg's.
#pragma once

namespace veltrano::download_words {

inline constexpr char16_t kWindowTitle[] = u"下载";
// The title while downloads run: how many, and the share of their known bytes already done.
inline constexpr char16_t kWindowTitleRunning[] = u"下载（%1 个进行中，共 %2%）";
inline constexpr char16_t kClearFinished[] = u"清除已完成";

inline constexpr char16_t kCancel[] = u"取消";
inline constexpr char16_t kPause[] = u"暂停";
inline constexpr char16_t kResume[] = u"继续";
inline constexpr char16_t kRetry[] = u"重试";
inline constexpr char16_t kOpen[] = u"打开";
inline constexpr char16_t kOpenFolder[] = u"打开所在文件夹";

inline constexpr char16_t kAsking[] = u"正在询问 aria2…";
inline constexpr char16_t kWaiting[] = u"等待中";
inline constexpr char16_t kPaused[] = u"已暂停：%1 / %2";
inline constexpr char16_t kInProgress[] = u"正在下载：%1 / %2";
inline constexpr char16_t kInProgressUnknownSize[] = u"正在下载：%1";
inline constexpr char16_t kInProgressWithSpeed[] = u"正在下载：%1 / %2，%3/秒";
inline constexpr char16_t kCompleted[] = u"已完成：%1";
inline constexpr char16_t kCancelled[] = u"已取消";
inline constexpr char16_t kFailed[] = u"失败：%1";
// Added to a running row's state while aria2 does not answer; the row keeps its buttons.
inline constexpr char16_t kNoAnswer[] = u"%1（aria2 暂时没有回答：%2）";
// A download aria2 no longer knows (its result was dropped, or aria2 was restarted).
inline constexpr char16_t kLost[] = u"不再知道进度：%1";

// Said instead of sending an address again; the message offers the row.
inline constexpr char16_t kAlreadyListed[] = u"这个地址在本次运行中已经下载或正在下载：%1";
inline constexpr char16_t kShowRow[] = u"查看";

inline constexpr char16_t kCloseTitle[] = u"下载";
inline constexpr char16_t kCloseQuestion[] =
    u"有 %1 个下载正在进行。关闭后会暂停，下次启动时继续。";
inline constexpr char16_t kClose[] = u"关闭";
inline constexpr char16_t kDoNotClose[] = u"不关闭";
inline constexpr char16_t kDoNotAskAgain[] = u"不再询问";

// The menu entry that reopens the 下载 window, and its key.
inline constexpr char16_t kReopenEntry[] = u"下载(&J)";
inline constexpr char kReopenKey[] = "Ctrl+J";

}  // namespace veltrano::download_words
