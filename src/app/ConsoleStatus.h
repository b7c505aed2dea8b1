#pragma once

#include <cstdio>

#include "DiabloIVDataManager.h"
#include "WindowTypes.h"

namespace app {

// Stands in for the overlay bar until the program has windows: a shown
// message-only window that receives the data manager's updates, prints the
// schedule, and ticks the count-downs once a second. UI thread only.
class ConsoleStatus {
 public:
  ConsoleStatus(data::DiabloIVDataManager& manager, std::FILE* out);
  ~ConsoleStatus();
  ConsoleStatus(const ConsoleStatus&) = delete;
  ConsoleStatus& operator=(const ConsoleStatus&) = delete;

  os::HWND Handle() const { return hwnd_; }

 private:
  os::LRESULT HandleMessage(os::UINT message);
  void Print();

  data::DiabloIVDataManager& manager_;
  std::FILE* out_;
  os::HWND hwnd_;
};

}  // namespace app
