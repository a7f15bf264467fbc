/*
 * Tests PrepareWizardInstrument, which opens and readies the measuring instrument before the
 * wizard reads the density test or the calibration page. ScriptedInstrument answers capability and
 * due-calibration questions from its fields and takes open and white-calibration results from
 * queues. It logs each call it receives, in order. RecordingDialogServices replies to each message
 * with the next operator answer from its own queue. Each case compares the run result, the call
 * log, the message texts and the final wait-cursor depth.
 */
#include "caltools/wizard/wizard_instrument.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "caltools/instrument_calls.h"
#include "tests/support/recording_dialog_services.h"

namespace caltools {
namespace {

// An instrument whose answers are scripted and whose calls are recorded.
class ScriptedInstrument : public WizardInstrument {
 public:
  // Always reports port 2, which is why every expected open call starts with "open 2".
  void ReadSettings(std::string& name, int& port) override {
    name = model;
    port = 2;
  }
  int Capabilities(const std::string&) override { return caps; }
  bool Open(const std::string&, int port, int mode) override {
    calls.push_back("open " + std::to_string(port) + " mode " + std::to_string(mode));
    return Next(opens);
  }
  void SetReadingsPerCalibration(int readings) override { calls.push_back("readings " + std::to_string(readings)); }
  bool NeedsZeroCalibration() override { return needsZero; }
  void ZeroCalibrate() override { calls.push_back("zero"); }
  void SetTableOption(int flag) override { calls.push_back("table " + std::to_string(flag)); }
  bool NeedsCalibration() override { return needsCalibration; }
  bool Calibrate() override {
    calls.push_back("calibrate");
    return Next(calibrations);
  }
  void Close() override { calls.push_back("close"); }

  std::string model = "Spectrolino";
  int caps = kSpectroSpot;
  bool needsZero = false;
  bool needsCalibration = false;
  std::deque<bool> opens, calibrations;
  std::vector<std::string> calls;

 private:
  // Takes the next scripted result. Once the script is used up every further call succeeds, so a
  // case lists results only as far as it needs them.
  static bool Next(std::deque<bool>& script) {
    if (script.empty()) return true;
    const bool result = script.front();
    script.pop_front();
    return result;
  }
};

TEST(WizardInstrumentTest, SetUpFollowsTheOperatorsAnswers) {
  using A = MessageAnswer;
  struct Case {
    const char* what;
    WizardReading reading;
    int caps;
    bool needsZero, needsCalibration;
    std::deque<bool> opens, calibrations;
    std::deque<A> answers;
    bool expectedRun;
    std::vector<std::string> expectedCalls;
    std::vector<std::string> expectedMessages;
  };
  const std::string notFound = "Spectrophotometer not found";
  const std::string zero = "Spectrophotometer zero calibration";
  const std::string white = "Spectrophotometer calibration";
  // The density test always asks for the white calibration and repeats it after a failed one. A
  // table instrument reading the calibration page opens in mode 4 and skips the white calibration
  // when none is due. Retry reopens the instrument, Ignore goes on with the reading anyway, and
  // Abort or Cancel ends with false before the step that was refused.
  const Case cases[] = {
      {"density test: white calibration always, retried until taken", WizardReading::kDensityTest, kSpectroSpot,
       false, false, {true}, {false, true}, {A::kOk, A::kOk}, true,
       {"open 2 mode 1", "readings 385", "table 1", "calibrate", "calibrate"}, {white, white}},
      {"page on a table instrument: no white calibration when none is due", WizardReading::kCalibrationPage,
       kSpectroSpot | kSpectroTable, false, false, {true}, {}, {}, true, {"open 2 mode 4", "readings 1501"}, {}},
      {"page with zero and white calibration due", WizardReading::kCalibrationPage, kSpectroSpot, true, true, {true},
       {true}, {A::kOk, A::kOk}, true, {"open 2 mode 1", "readings 1501", "zero", "calibrate"}, {zero, white}},
      {"retry then ignore a missing instrument", WizardReading::kDensityTest, kSpectroSpot, false, false,
       {false, false}, {}, {A::kRetry, A::kIgnore}, true, {"open 2 mode 1", "open 2 mode 1"}, {notFound, notFound}},
      {"abort a missing instrument", WizardReading::kCalibrationPage, kSpectroSpot, false, false, {false}, {},
       {A::kAbort}, false, {"open 2 mode 1"}, {notFound}},
      {"cancel the zero calibration", WizardReading::kDensityTest, kSpectroSpot, true, false, {true}, {},
       {A::kCancel}, false, {"open 2 mode 1", "readings 385"}, {zero}},
      {"cancel the white calibration", WizardReading::kDensityTest, kSpectroSpot, false, false, {true}, {false},
       {A::kOk, A::kCancel}, false, {"open 2 mode 1", "readings 385", "table 1", "calibrate"}, {white, white}},
  };
  for (const Case& c : cases) {
    ScriptedInstrument instrument;
    instrument.caps = c.caps;
    instrument.needsZero = c.needsZero;
    instrument.needsCalibration = c.needsCalibration;
    instrument.opens = c.opens;
    instrument.calibrations = c.calibrations;
    RecordingDialogServices services;
    services.answers = c.answers;
    // Each case starts from a fresh instrument and fresh services, so no call log or answer queue
    // carries over between cases.
    EXPECT_EQ(PrepareWizardInstrument(services, instrument, c.reading), c.expectedRun) << c.what;
    EXPECT_EQ(instrument.calls, c.expectedCalls) << c.what;
    std::vector<std::string> texts;
    for (const RecordedMessage& m : services.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.expectedMessages) << c.what;
    // The wait cursor must be released on every path, including the cancelled and aborted ones.
    EXPECT_EQ(services.waitCursorDepth, 0) << c.what;
  }
}

TEST(WizardInstrumentTest, NoInstrumentConfiguredRunsTheReadingWithoutOne) {
  ScriptedInstrument instrument;
  // With the not-installed model the instrument is never opened: the reading goes ahead with no
  // call made and no message shown.
  instrument.model = kSpectroNotInstalled;
  RecordingDialogServices services;
  EXPECT_TRUE(PrepareWizardInstrument(services, instrument, WizardReading::kDensityTest));
  EXPECT_TRUE(instrument.calls.empty());
  EXPECT_TRUE(services.messages.empty());
}

}  // namespace
}  // namespace caltools
