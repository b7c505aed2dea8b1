#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "CefSchemeHandler.h"

namespace browser::requests {

// The program's scheme handler factories and the reserved http origin each
// is served from: "scheme://domain/path" loads as
// "http://domain.scheme.invalid/path" (the .invalid name never resolves, so
// only our interception can answer it). Any thread.
class SchemeRegistry {
 public:
  struct Match {
    CefRefPtr<CefSchemeHandlerFactory> factory;
    CefString scheme;
  };

  void Register(const CefString& scheme, const CefString& domain, CefRefPtr<CefSchemeHandlerFactory> factory);
  void Clear();

  // The address the engine loads for `url`; `url` itself when no factory serves it.
  std::string ToEngineAddress(const std::string& url) const;
  // The address the program sees for an engine address; unchanged when it is not one of ours.
  std::string ToProgramAddress(const std::string& url) const;
  // The factory that serves an engine address, if any.
  std::optional<Match> FactoryFor(const std::string& engineUrl) const;

 private:
  using Key = std::pair<CefString, CefString>;  // scheme, domain (lower case)
  static std::string ReservedHost(const Key& key);

  mutable std::mutex mutex_;
  std::map<Key, CefRefPtr<CefSchemeHandlerFactory>> factories_;
};

}  // namespace browser::requests
