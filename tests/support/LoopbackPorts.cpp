/*
 * Lets the kernel choose each port and keeps its socket open, so a later pick of the same type
 * cannot get it before Release.
 */
#include "LoopbackPorts.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackSocket.h"

namespace testing_support {

int LoopbackPorts::Pick(int type) {
  const int fd = BindLoopback(0, type);
  if (fd < 0) {
    return 0;
  }
  held_.push_back(fd);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void LoopbackPorts::Release() {
  for (const int fd : held_) {
    close(fd);
  }
  // Emptied so that the destructor's Release does not close the same descriptors again.
  held_.clear();
}

}  // namespace testing_support
