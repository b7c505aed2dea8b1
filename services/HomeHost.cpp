#include "HomeHost.h"

namespace services {

namespace {

constexpr const char* kHomePage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Emberwatch</title>
<style>
  body { margin: 0; background: #14110f; color: #e8e0d8; font: 17px/1.6 system-ui, sans-serif; }
  main { max-width: 40em; margin: 4em auto; padding: 0 1.5em; }
  h1 { color: #f0833a; font-weight: 600; }
  .note { color: #a89f96; font-size: 0.9em; }
</style>
</head>
<body>
<main>
<h1>Emberwatch</h1>
<p>Emberwatch is a desktop companion for Diablo IV players. While the game runs it lays a small translucent bar
over the game window that counts down to the next Helltide, World Boss and Legion event, and opens a map of
each event and of the Lilith altars with one click.</p>
<p class="note">These are Emberwatch's local services, running on this machine.</p>
</main>
</body>
</html>
)";

}  // namespace

HomeHost::HomeHost(std::string version) : version_(std::move(version)) {}

void HomeHost::Register(httplib::Server& server) const {
  server.Get(R"(/verison\.html)", [version = version_](const httplib::Request&, httplib::Response& response) {
    response.set_content(version, "text/plain");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kHomePage, "text/html; charset=utf-8");
  });
}

}  // namespace services
