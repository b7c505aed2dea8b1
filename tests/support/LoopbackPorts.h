#pragma once

#include <vector>

namespace testing_support {

// Ports of loopback that were free a moment ago, for a program that binds
// them itself, none picked twice: a port let go is handed out again soon,
// so each stays bound until all are picked and Release lets them go.
//
//   LoopbackPorts ports;
//   const int api = ports.Pick(SOCK_STREAM);
//   const int datagrams = ports.Pick(SOCK_DGRAM);
//   ports.Release();  // then start what binds them
class LoopbackPorts {
 public:
  LoopbackPorts() = default;
  ~LoopbackPorts() { Release(); }
  LoopbackPorts(const LoopbackPorts&) = delete;
  LoopbackPorts& operator=(const LoopbackPorts&) = delete;

  // A port of `type` (SOCK_STREAM, SOCK_DGRAM); 0 when none could be bound.
  int Pick(int type);
  void Release();

 private:
  std::vector<int> held_;
};

}  // namespace testing_support
