#pragma once
// A built plug-in loaded by path, as the hosts load it, for the tests of its exports.

#include <gtest/gtest.h>

#include <string>

#include "drivers/driver_interface.h"

namespace driver_test {

class PluginLibraryTest : public ::testing::Test {
 protected:
  explicit PluginLibraryTest(std::string file) : file_(std::move(file)) {}

  void SetUp() override {
    platform::Result<driverplugin::DriverLibrary> opened = driverplugin::DriverLibrary::open(file_);
    ASSERT_TRUE(opened) << opened.error();
    library_ = std::move(*opened);
  }

  // An export as its typed pointer; a missing one fails the test.
  template <class Function>
  Function get(const char* name) {
    Function function = library_.function<Function>(name);
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  std::string file_;
  driverplugin::DriverLibrary library_;
};

}  // namespace driver_test
