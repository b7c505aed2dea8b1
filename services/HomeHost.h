#pragma once

#include <httplib.h>

#include <string>

namespace services {

// The home host: GET /verison.html answers the version text exactly as
// given (the client compares it byte for byte), GET / a small home page.
class HomeHost {
 public:
  explicit HomeHost(std::string version);

  // Adds the routes to `server` before it starts; they keep a copy of the
  // version, so this object may go away afterwards.
  void Register(httplib::Server& server) const;

 private:
  std::string version_;
};

}  // namespace services
