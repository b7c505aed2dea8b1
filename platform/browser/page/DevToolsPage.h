#pragma once

#include <deque>
#include <string>

namespace browser::page {

// The runtime's stand-in for the developer tools, which the headless engine
// does not carry: a page showing a document's live DOM at one moment and
// the page's recent console messages, as a data address. Any thread.
class DevToolsPage {
 public:
  static std::string Build(const std::string& address, const std::string& domHtml,
                           const std::deque<std::string>& consoleLines);
  static std::string HtmlEscape(const std::string& text);
};

}  // namespace browser::page
