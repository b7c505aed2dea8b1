#include "PageHost.h"

#include "ByteRanges.h"

namespace services {

PageHost::PageHost(std::filesystem::path root, std::string prefix)
    : root_(std::move(root)), prefix_(std::move(prefix)) {}

bool PageHost::Register(httplib::Server& server) const {
  server.set_file_request_handler([](const httplib::Request& request, httplib::Response& response) {
    if (!IsServableRangeSet(request.ranges, response.body.size())) {
      RefuseRanges(response, response.body.size());
      response.body.clear();
    }
  });
  return server.set_mount_point(prefix_, (root_ / std::filesystem::path(prefix_).relative_path()).string());
}

}  // namespace services
