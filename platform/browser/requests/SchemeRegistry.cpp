#include "requests/SchemeRegistry.h"

#include "TextConversion.h"

namespace browser::requests {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kReservedSuffix = ".invalid";

// The host of "http://host/..." (lower case) and where its path starts.
bool SplitHttp(const std::string& url, std::string& host, std::size_t& pathStart) {
  if (os::AsciiLower(url.substr(0, kHttp.size())) != kHttp) {
    return false;
  }
  pathStart = url.find_first_of("/?#", kHttp.size());
  if (pathStart == std::string::npos) {
    pathStart = url.size();
  }
  host = os::AsciiLower(url.substr(kHttp.size(), pathStart - kHttp.size()));
  return true;
}

}  // namespace

void SchemeRegistry::Register(const CefString& scheme, const CefString& domain,
                              CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::lock_guard lock(mutex_);
  factories_[{os::AsciiLower(scheme), os::AsciiLower(domain)}] = std::move(factory);
}

void SchemeRegistry::Clear() {
  std::lock_guard lock(mutex_);
  factories_.clear();
}

std::string SchemeRegistry::ReservedHost(const Key& key) {
  return key.second + "." + key.first + std::string(kReservedSuffix);
}

std::string SchemeRegistry::ToEngineAddress(const std::string& url) const {
  std::lock_guard lock(mutex_);
  for (const auto& [key, factory] : factories_) {
    const std::string prefix = key.first + "://" + key.second;
    if (os::AsciiLower(url.substr(0, prefix.size())) == prefix &&
        (url.size() == prefix.size() || std::string_view("/?#").find(url[prefix.size()]) != std::string_view::npos)) {
      const std::string rest = url.substr(prefix.size());
      return std::string(kHttp) + ReservedHost(key) + (rest.empty() || rest[0] != '/' ? "/" + rest : rest);
    }
  }
  return url;
}

std::string SchemeRegistry::ToProgramAddress(const std::string& url) const {
  std::string host;
  std::size_t pathStart = 0;
  if (!SplitHttp(url, host, pathStart)) {
    return url;
  }
  std::lock_guard lock(mutex_);
  for (const auto& [key, factory] : factories_) {
    if (host == ReservedHost(key)) {
      return key.first + "://" + key.second + url.substr(pathStart);
    }
  }
  return url;
}

std::optional<SchemeRegistry::Match> SchemeRegistry::FactoryFor(const std::string& engineUrl) const {
  std::string host;
  std::size_t pathStart = 0;
  if (!SplitHttp(engineUrl, host, pathStart)) {
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  for (const auto& [key, factory] : factories_) {
    if (host == ReservedHost(key)) {
      return Match{factory, key.first};
    }
  }
  return std::nullopt;
}

}  // namespace browser::requests
