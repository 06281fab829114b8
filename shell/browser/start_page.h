// The start page's own part in the window: its 打开网站 field, which shows the typed site as the
// address bar does, and its list of the sites this run converted pages from.
//
// The field is a form that submits the typed text to the start page itself; the viewer hands that
// submission to OpenSiteFromStartPage instead of loading it, so only the site's own navigation
// reaches the about-to-navigate handler.
#pragma once

#include <QUrl>
#include <functional>
#include <vector>

#include "text/text.h"

namespace veltrano {

class HtmlViewer;

// When `request` is the 打开网站 form's submission from the start page `viewer` shows (its
// settings' start address), shows the typed site as OpenTypedAddress does, once control is back
// in the event loop, and returns true. Returns false for every other request.
bool OpenSiteFromStartPage(HtmlViewer& viewer, const QUrl& request);

// Gives the page addresses of this run's conversions, newest first.
using ConvertedPages = std::function<std::vector<Text>()>;

// Each time `viewer` has loaded its start page, lists there the sites of `converted` pages:
// scheme, host and port of each (as "http://host:port/"), each once, newest first.
void ListConvertedSites(HtmlViewer& viewer, ConvertedPages converted);

}  // namespace veltrano
