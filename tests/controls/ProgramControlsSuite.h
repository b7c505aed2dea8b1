#pragma once

#include <gtest/gtest.h>

#include "ControlsTestResources.h"
#include "ProgramControls.h"
#include "ToolkitEnvironment.h"

namespace controls {

// A suite of tests of the program's controls: a private desktop and the
// toolkit with the controls' test resources and the program's controls,
// made once for the suite.
class ProgramControlsSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    environment_ = new testing_support::ToolkitEnvironment(toolkit::ControlsTestResources(), RegisterProgramControls);
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }

  static inline testing_support::ToolkitEnvironment* environment_ = nullptr;
};

}  // namespace controls
