#pragma once

#include <string>

namespace browser::page {

// The script the runtime adds to every document of every frame before the
// page's own scripts. It installs the query functions (window.cefQuery and
// window.cefQueryCancel by default), keeps the runtime's binding to itself,
// and reports through it: queries and cancellations, the pointer shape
// under the mouse when it changes, the bounds of the characters being
// composed by an input method, and links that would open a new tab
// (middle click, or a click with Ctrl, Shift or Meta), whose default it
// prevents. Messages are JSON texts with a "type" of "query", "cancel",
// "cursor", "composition" or "open".
class PageScript {
 public:
  // `bindingName`: the engine binding the script takes over;
  // `answerName`: the global function through which the runtime answers a
  // query (id, success, error code, text).
  static std::string Build(const std::string& bindingName, const std::string& answerName,
                           const std::string& queryFunction, const std::string& cancelFunction);
  // The expression that answers query `id` in a frame.
  static std::string Answer(const std::string& answerName, std::int64_t id, bool isSuccess, int errorCode,
                            const std::string& text);
  // `text` as a JavaScript string literal.
  static std::string Quote(const std::string& text);
};

}  // namespace browser::page
