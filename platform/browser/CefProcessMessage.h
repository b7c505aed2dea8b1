#pragma once

#include <variant>
#include <vector>

#include "CefTypes.h"

namespace browser {

// A named message between the program and the page side, with a list of
// integer and text arguments.
class CefProcessMessage {
 public:
  using Argument = std::variant<std::int64_t, CefString>;

  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  explicit CefProcessMessage(CefString name) : name_(std::move(name)) {}
  const CefString& GetName() const { return name_; }
  std::vector<Argument>& GetArgumentList() { return arguments_; }
  const std::vector<Argument>& GetArgumentList() const { return arguments_; }

 private:
  CefString name_;
  std::vector<Argument> arguments_;
};

}  // namespace browser
