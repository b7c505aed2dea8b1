#include "MainContext.h"

#include <cassert>

namespace cef {

namespace {
MainContext* current = nullptr;
}  // namespace

MainContext* MainContext::Get() { return current; }

MainContext::MainContext() {
  assert(current == nullptr && "one runtime context per process");
  current = this;
}

MainContext::~MainContext() { current = nullptr; }

}  // namespace cef
