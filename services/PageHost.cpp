#include "PageHost.h"

namespace services {

PageHost::PageHost(std::filesystem::path root, std::string prefix)
    : root_(std::move(root)), prefix_(std::move(prefix)) {}

bool PageHost::Register(httplib::Server& server) const {
  return server.set_mount_point(prefix_, (root_ / std::filesystem::path(prefix_).relative_path()).string());
}

}  // namespace services
