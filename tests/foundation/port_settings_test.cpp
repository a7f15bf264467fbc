// Port settings of the driver plug-ins in the settings store: the user's value of the
// exact length, the machine's preset when the user has none, and what is not used.

#include "foundation/spooler/port_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kUserKey = R"(SOFTWARE\QVR\Tessaro II\IOSetup)";
constexpr std::string_view kMachineKey = R"(SOFTWARE\QVR)";
constexpr char kModel[] = "Roland FJ-540";

// Every test has settings folders of its own.
class PortSettings : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = getenv("TESSARO_SETTINGS_DIR")) oldSettings_ = old;
    setenv("TESSARO_SETTINGS_DIR", folder_.str().c_str(), 1);
  }
  void TearDown() override {
    if (oldSettings_)
      setenv("TESSARO_SETTINGS_DIR", oldSettings_->c_str(), 1);
    else
      unsetenv("TESSARO_SETTINGS_DIR");
  }

  platform::SettingsStore user() const { return platform::SettingsStore::fromEnvironment(); }
  // The machine scope is read-only to the program; the test writes it as an administrator would.
  platform::SettingsStore machine() const { return platform::SettingsStore(user().machineFolder(), {}); }

  // Reads into a record filled with 0xEE, so that a record not cleared shows.
  std::pair<int, Bytes> read(std::size_t length) const {
    Bytes record(length, 0xEE);
    const int result = ReadIOSetup(kModel, record);
    return {result, record};
  }

  test_support::ScratchFolder folder_;
  std::optional<std::string> oldSettings_;
};

TEST_F(PortSettings, ReadsOnlyAValueOfTheRecordsLength) {
  ASSERT_TRUE(user().setBinary(kUserKey, kModel, Bytes{1, 2, 3, 4}).ok());
  struct Case {
    std::size_t length;
    int result;
    Bytes record;
  };
  const Case cases[] = {
      {4, 1, {1, 2, 3, 4}},
      {3, 0, {0, 0, 0}},
      {5, 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(read(c.length), std::make_pair(c.result, c.record));
  }
}

TEST_F(PortSettings, FallsBackToTheMachinePresetOnlyWhenTheUserHasNoValue) {
  ASSERT_TRUE(machine().setBinary(kMachineKey, kModel, Bytes{9, 8, 7, 6}).ok());
  EXPECT_EQ(read(4), std::make_pair(1, Bytes{9, 8, 7, 6}));

  // A user value of the wrong length or type hides the preset: the record stays cleared.
  ASSERT_TRUE(user().setBinary(kUserKey, kModel, Bytes{1, 2}).ok());
  EXPECT_EQ(read(4), std::make_pair(0, Bytes(4, 0)));
  ASSERT_TRUE(user().setDword(kUserKey, kModel, 5).ok());
  EXPECT_EQ(read(4), std::make_pair(0, Bytes(4, 0)));

  ASSERT_TRUE(user().setBinary(kUserKey, kModel, Bytes{1, 2, 3, 4}).ok());
  EXPECT_EQ(read(4), std::make_pair(1, Bytes{1, 2, 3, 4}));
}

TEST_F(PortSettings, AMissingValueLeavesTheRecordCleared) {
  // A value of another model, and one of this model under another key, are not it.
  ASSERT_TRUE(user().setBinary(kUserKey, "Roland FJ-500", Bytes{1, 2, 3, 4}).ok());
  ASSERT_TRUE(user().setBinary(R"(SOFTWARE\QVR\Tessaro II\Settings)", kModel, Bytes{1, 2, 3, 4}).ok());
  EXPECT_EQ(read(4), std::make_pair(0, Bytes(4, 0)));
}

TEST_F(PortSettings, WritesTheUsersValue) {
  const Bytes host = {'p', 'r', 'n', '1', 0, 0};
  EXPECT_EQ(WriteIOSetup(kModel, host), 1);
  EXPECT_EQ(user().readBinary(kUserKey, kModel, platform::SettingsScope::UserThenMachine), host);
  EXPECT_EQ(read(host.size()), std::make_pair(1, host));
}

TEST_F(PortSettings, AWriteThatFailsReportsZero) {
  // The user's settings folder cannot be made where a file is in the way.
  folder_.writeFile("user", "not a folder");
  EXPECT_EQ(WriteIOSetup(kModel, Bytes{1, 2, 3, 4}), 0);
  EXPECT_EQ(read(4), std::make_pair(0, Bytes(4, 0)));
}

}  // namespace
