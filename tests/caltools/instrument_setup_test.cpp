#include "caltools/reading/instrument_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caltools/instrument_calls.h"
#include "tests/support/recording_dialog_services.h"

namespace caltools {
namespace {

// An instrument that opens and calibrates at the first try and records what it was told.
class RecordingInstrument : public SetUpInstrument {
 public:
  void ReadSettings(std::string& name, int& port) override {
    name = "Spectrolino";
    port = 1;
  }
  int Capabilities(const std::string&) override { return kSpectroSpot; }
  bool Open(const std::string&, int, int) override { return true; }
  void SetReadingsPerCalibration(int readings) override { calls.push_back("readings " + std::to_string(readings)); }
  bool NeedsZeroCalibration() override { return false; }
  void ZeroCalibrate() override { calls.push_back("zero"); }
  void SetTableOption(int flag) override { calls.push_back("table " + std::to_string(flag)); }
  bool NeedsCalibration() override { return whiteDue; }
  bool Calibrate() override {
    calls.push_back("calibrate");
    return true;
  }
  void Close() override { calls.push_back("close"); }

  bool whiteDue = false;
  std::vector<std::string> calls;
};

// The set-up's options are independent: the table option does not bring a white
// calibration with it, and a white calibration asked for every time does not wait for the
// instrument to ask.
TEST(InstrumentSetUpTest, TableOptionAndWhiteCalibrationFollowTheReadingsSetUp) {
  struct Case {
    const char* what;
    InstrumentSetUp setUp;
    bool whiteDue;
    std::vector<std::string> expectedCalls;
  };
  const Case cases[] = {
      {"table option, white not due", {385, true, false}, false, {"readings 385", "table 1"}},
      {"table option, white due", {385, true, false}, true, {"readings 385", "table 1", "calibrate"}},
      {"spot reading, white not due", {405, false, false}, false, {"readings 405"}},
      {"white every time though not due", {1501, false, true}, false, {"readings 1501", "calibrate"}},
  };
  for (const Case& c : cases) {
    RecordingInstrument instrument;
    instrument.whiteDue = c.whiteDue;
    RecordingDialogServices services;
    EXPECT_TRUE(PrepareInstrument(services, instrument, c.setUp)) << c.what;
    EXPECT_EQ(instrument.calls, c.expectedCalls) << c.what;
    const std::size_t questions = c.expectedCalls.back() == "calibrate" ? 1 : 0;
    EXPECT_EQ(services.messages.size(), questions) << c.what;
  }
}

}  // namespace
}  // namespace caltools
