/*
 * Builds a static HTML page from a document's address, DOM text and console lines, and returns it
 * as a data address. Each of these inputs goes through HtmlEscape, so markup in them is shown as
 * text.
 */
#include "page/DevToolsPage.h"

#include "Base64.h"

namespace browser::page {

std::string DevToolsPage::HtmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Going character by character keeps the new entities from being escaped again: "a<b" becomes
    // "a&lt;b".
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DevToolsPage::Build(const std::string& address, const std::string& domHtml,
                                const std::deque<std::string>& consoleLines) {
  std::string console;
  for (const std::string& line : consoleLines) {
    console += HtmlEscape(line) + "\n";
  }
  const std::string html = "<!DOCTYPE html><title>DevTools</title><body style=\"font:13px monospace\"><h3>DOM of " +
                           HtmlEscape(address) + "</h3><pre>" + HtmlEscape(domHtml) + "</pre><h3>Console</h3><pre>" +
                           console + "</pre></body>";
  // Base64 keeps characters such as # and % in the HTML from being read as part of the address
  // syntax.
  return "data:text/html;base64," + codec::Base64::Encode(html);
}

}  // namespace browser::page
