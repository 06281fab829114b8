// What the actions reach of the window: its boxes, its browser, the browser's cookies, this
// run's conversions, the runner of its fetches, the notice that says how a conversion went and the
// user's settings, and which download addresses were handed to aria2 before. The window hands it over once; the actions know nothing else of it, and the
// window knows the actions only by their entry points.
#pragma once

#include "shell/aria2/aria2_downloads.h"

namespace veltrano {

class ConversionHistory;
class ConversionJobs;
class CookieMirror;
class EditBox;
class HtmlViewer;
class Notice;
class Settings;

struct ActionTarget {
  EditBox& page_address;  // 编辑框1
  EditBox& result;        // 编辑框2
  EditBox& keyword;       // 编辑框3
  HtmlViewer& browser;    // 超文本浏览框1
  const CookieMirror& cookies;
  ConversionHistory& conversions;
  ConversionJobs& jobs;
  Notice& notice;  // over the browser's bottom edge
  const Settings& settings;
  Aria2Downloads& aria2;  // where downloads go to aria2
  SentLookup sent;        // asked each time; finds none while no record is kept
};

}  // namespace veltrano
