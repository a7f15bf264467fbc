// Each serial instrument family through a real pseudo-terminal: open, zero and white
// calibration and readings against a simulated instrument reading a printed sheet; the
// replies that must fail a step; and a silent instrument, whose every wait must end.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_transport.h"
#include "tests/caltools/simulated_instrument.h"
#include "tests/support/wait_for.h"

namespace caltools_test {
namespace {

using namespace caltools;
using std::chrono::milliseconds;

// The name and mode go to OpenSpectro; the kind picks the simulator family for startInstrument and
// the expectations tied to it. Kind 4 is the only family tested to need a zero calibration, and
// only kind 0 expects leading zero bytes.
struct Model {
  const char* name;
  int kind;
  int mode;
};

const Model kSpm{"Gretag SPM", 0, kSpectroSpot};
const Model kSpectrolinoSpot{"Gretag Spectrolino", 1, kSpectroSpot};
// Same name and kind as the spot model; only the mode passed to OpenSpectro differs.
const Model kSpectrolinoEmission{"Gretag Spectrolino", 1, kSpectroEmission};
const Model kSpectroScanTable{"Gretag SpectroScan", 2, kSpectroTable};
const Model kXrite{"X-Rite SP Serie", 3, kSpectroSpot};
const Model kMinolta{"Minolta CM-2x00d", 4, kSpectroSpot};
const Model kSpectroEye{"Gretag SpectroEye", 7, kSpectroSpot};

// Makes googletest print a parameter's model name in failure messages.
void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

class SerialProtocolTest : public SimulatedInstrumentTest {
 protected:
  // Opens on the fixture's kPort; a nonzero result means the port is open.
  int open(const Model& model) { return OpenSpectro(model.name, kPort, model.mode); }

  // Opens and calibrates as a reading run does.
  void openReady(const Model& model) {
    // The zero calibration runs only when the instrument reports it is needed, and both
    // calibrations must return 1.
    ASSERT_NE(open(model), 0);
    if (NeedsSpectroZeroCalibration()) {
      ASSERT_EQ(ZeroCalibrateSpectro(), 1);
    }
    ASSERT_EQ(CalibrateSpectro(), 1);
  }

  // Every patch of the sheet is read back within 0.01 %.
  void expectSheetReadBack(const simulation::Sheet& sheet) {
    // Each patch takes one press-and-measure that must return 1. The tolerance is relative, so an
    // expected 0.5 allows plus or minus 0.00005.
    for (std::size_t patch = 0; patch < sheet.patches.size(); ++patch) {
      float spectrum[16] = {};
      ASSERT_EQ(pressAndMeasure(spectrum), 1) << "patch " << patch;
      for (int i = 0; i < 16; ++i) {
        const float expected = sheet.patches[patch][static_cast<std::size_t>(i)];
        EXPECT_NEAR(spectrum[i], expected, 1e-4 * expected) << "patch " << patch << " sample " << i;
      }
    }
  }
};

class EveryFamily : public SerialProtocolTest, public testing::WithParamInterface<Model> {};

TEST_P(EveryFamily, OpensCalibratesAndReadsTheSheet) {
  const Model model = GetParam();
  const simulation::Sheet sheet = SmallSheet();
  startInstrument(model.kind, sheet);
  SetSpectroReadingsPerCalibration(10);
  // Zero calibration reads as not needed while no instrument is open.
  EXPECT_EQ(NeedsSpectroZeroCalibration(), 0) << "closed";
  ASSERT_NE(open(model), 0);
  // After opening, only kind 4 needs a zero calibration, and after ZeroCalibrateSpectro none does.
  EXPECT_EQ(NeedsSpectroZeroCalibration(), model.kind == 4 ? 1 : 0);
  if (model.kind == 4) {
    ASSERT_EQ(ZeroCalibrateSpectro(), 1);
  }
  EXPECT_EQ(NeedsSpectroZeroCalibration(), 0);
  ASSERT_EQ(CalibrateSpectro(), 1);
  expectSheetReadBack(sheet);
  // The 10 readings per calibration drop by one for each patch read.
  EXPECT_EQ(spectroState().readingsLeft, 10 - static_cast<int>(sheet.patches.size()));
  EXPECT_EQ(CloseSpectro(), 1);

  // Only the SPM needs its run of 100 zero bytes before every command.
  const std::size_t lead = model.kind == 0 ? 100 : 0;
  // Covers every command the simulator received during the run, open and close included.
  for (const simulation::ReceivedCommand& command : instrument().received())
    EXPECT_EQ(command.leadingNuls, lead) << command.text;
}

TEST_P(EveryFamily, RepliesInPiecesAndPaddedWithZeroBytesReadTheSame) {
  const Model model = GetParam();
  const simulation::Sheet sheet = SmallSheet();
  // Each reply arrives in pieces 150 ms apart and padded with 3 zero bytes; only the first two
  // patches are read back.
  startInstrument(model.kind, sheet).setReplyShape({.splitPause = milliseconds(150), .nulPadding = 3});
  openReady(model);
  expectSheetReadBack(simulation::Sheet{{sheet.patches[0], sheet.patches[1]}});
}

// Each test name is the model's kind number, so the models listed here need distinct kinds; the
// emission Spectrolino shares kind 1 with the spot one.
INSTANTIATE_TEST_SUITE_P(SerialInstruments, EveryFamily,
                         testing::Values(kSpm, kSpectrolinoSpot, kSpectroScanTable, kXrite, kMinolta, kSpectroEye),
                         [](const testing::TestParamInfo<Model>& param) { return std::to_string(param.param.kind); });

TEST_F(SerialProtocolTest, ReadingsAreTheSameUnderADecimalCommaLocale) {
  // The current locale is saved first. If neither German locale name can be set, the test is
  // skipped.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no decimal-comma locale here";
  for (const Model& model : {kSpectrolinoSpot, kXrite, kMinolta}) {
    SCOPED_TRACE(model.name);
    // A one-patch sheet taken from the second patch of SmallSheet.
    const simulation::Sheet cyan{{SmallSheet().patches[1]}};
    startInstrument(model.kind, cyan);
    openReady(model);
    expectSheetReadBack(cyan);
    CloseSpectro();
  }
  std::setlocale(LC_ALL, previous.c_str());
}

// --- Replies that must fail a step, or must not ------------------------------------------

enum class Step { Open, ZeroCalibrate, Calibrate, Measure };

// A command with its replies in order, where a nullopt reply means no answer at all. Every
// optional expectation is checked only when set.
struct ScriptedCase {
  const char* what;
  Model model;
  std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>> replies;
  std::optional<std::string> pressSends;  // instead of the reading
  Step step;
  int result;                        // Open: only whether it is 0
  std::optional<int> readingsLeft;   // after the step; 7 per white calibration
  std::optional<int> due;            // NeedsSpectroCalibration after the step
  std::optional<int> needsZero;      // NeedsSpectroZeroCalibration after the step
  std::optional<std::string> sent;   // a command the step must have sent
};

// A Gretag spectrum line: 36 factors of 0.5, the one at 400 nm as given.
std::string Spectral(int code, int subCode, int error, const std::string& at400 = "0.500000") {
  // Prefix ": code subCode 0", then 36 values with index 2 replaced, then " 0 error\r\n". For
  // example, Spectral(18, 1, 4) ends in "0 4\r\n".
  std::string line = ": " + std::to_string(code) + " " + std::to_string(subCode) + " 0";
  for (int i = 0; i < 36; ++i) line += " " + (i == 2 ? at400 : std::string("0.500000"));
  return line + " 0 " + std::to_string(error) + "\r\n";
}

// A Minolta reading of 39 values of 1 %, the one at 400 nm as given.
std::string MinoltaReading(const std::string& at400) {
  // "OK00" followed by 39 comma-separated values, the fifth one replaced, ended by a carriage
  // return.
  std::string line = "OK00";
  for (int i = 0; i < 39; ++i) line += "," + (i == 4 ? at400 : std::string("1"));
  return line + "\r";
}

// An X-Rite reading: 16 fields of 50 % 22 characters apart, and its 32 line ends.
std::string XriteReading() {
  std::string text;
  // Each field is "50.0000" plus 14 spaces plus "\r", 22 characters in all. The 16 fields and 16
  // extra carriage returns give the 32 line ends.
  for (int i = 0; i < 16; ++i) text += "50.0000" + std::string(14, ' ') + "\r";
  return text + std::string(16, '\r');
}

// An empty optional: scripted as a reply, it makes the simulator stay silent for that request.
const std::optional<std::string> kSilence;

// readingsLeft is the count after the step. A good reading drops the 7 set by the test to 6, and a
// failed one keeps 7. The emission cases expect 1000 after a failed reading and 999 after a good
// one, and the Minolta ER07 cases leave 0 readings, a due calibration and a needed zero
// calibration.
std::vector<ScriptedCase> ScriptedCases() {
  return {
      {"Gretag open: \"; 0\" answered with another code than 11", kSpectrolinoSpot, {{"; 0", {": 12 0 0 0 0 1\r\n"}}},
       {}, Step::Open, 0},
      {"Gretag open: a reply of 399 bytes without its end is no reply", kSpectrolinoSpot,
       {{"; 0", {": 11" + std::string(395, '0')}}}, {}, Step::Open, 0},
      {"Gretag open: a step that gets no reply", kSpm, {{"; 22 1 1 2 1", {kSilence}}}, {}, Step::Open, 0},
      {"SPM white calibration answered 37 and 19", kSpm, {{"; 34 9 1", {": 37 19\r\n"}}}, {}, Step::Calibrate, 1, 7,
       0},
      {"SPM white calibration answered 37 and 5", kSpm, {{"; 34 9 1", {": 37 5\r\n"}}}, {}, Step::Calibrate, 0, 7, 1},
      {"SPM white calibration answered only on the third request", kSpm, {{"; 34 9 1", {kSilence, kSilence}}}, {},
       Step::Calibrate, 1, 7, 0},
      {"SpectroScan table reporting error 3 before the white calibration", kSpectroScanTable,
       {{"; 208 6 0 ", {": 208 0 3\r\n"}}}, {}, Step::Calibrate, 3, 7, 1},
      {"SpectroScan table not answering before the white calibration", kSpectroScanTable,
       {{"; 208 6 0 ", {kSilence}}}, {}, Step::Calibrate, 1, 7, 1},
      {"Spectrolino reading: another line before the spectrum, without error", kSpectrolinoSpot,
       {{"; 5 9 0", {Spectral(18, 1, 0) + Spectral(16, 9, 0)}}}, {}, Step::Measure, 1, 6},
      {"Spectrolino reading: another line before the spectrum, with an error", kSpectrolinoSpot,
       {{"; 5 9 0", {Spectral(18, 1, 4) + Spectral(16, 9, 0)}}}, {}, Step::Measure, 0, 7},
      {"Spectrolino reading: another line and then nothing", kSpectrolinoSpot, {{"; 5 9 0", {Spectral(18, 1, 0)}}}, {},
       Step::Measure, 0, 7},
      {"Spectrolino reading: a value that is no number", kSpectrolinoSpot, {{"; 5 9 0", {Spectral(16, 9, 0, "nan")}}},
       {}, Step::Measure, 0, 7},
      {"Spectrolino emission calibration: the dark reading answered 37 and 0", kSpectrolinoEmission,
       {{"; 34 9 8", {": 37 0\r\n"}}}, {}, Step::Calibrate, 0, 7, 1},
      {"Spectrolino emission calibration: the status after the white without its 1", kSpectrolinoEmission,
       {{"; 0", {": 11 0 0 0 0 1\r\n", ": 11 0 0 0 0 0\r\n"}}}, {}, Step::Calibrate, 0, 7, 1},
      {"Spectrolino emission reading: the measurement answered 38", kSpectrolinoEmission,
       {{"; 32", {": 38 0\r\n"}}}, {}, Step::Measure, 0, 1000},
      {"Spectrolino emission reading: the XYZ reply reports an error", kSpectrolinoEmission,
       {{"; 6 9 4", {": 17 9 4 1.0 2.0 3.0 0 5\r\n"}}}, {}, Step::Measure, 0, 1000},
      {"Spectrolino emission reading: the Lab reply in another colour space", kSpectrolinoEmission,
       {{"; 6 9 1", {": 17 9 0 1.0 2.0 3.0 0 0\r\n"}}}, {}, Step::Measure, 0, 1000},
      {"Spectrolino emission reading answered in full", kSpectrolinoEmission, {}, {}, Step::Measure, 1, 999},
      {"Minolta open: CPS,1,0 refused with error 25 tries CPS,0,0", kMinolta, {{"CPS,1,0", {"ER25\r"}}}, {},
       Step::Open, 1, {}, {}, {}, "CPS,0,0"},
      {"Minolta open: CPS,1,0 refused with error 10", kMinolta, {{"CPS,1,0", {"ER10\r"}}}, {}, Step::Open, 0},
      {"Minolta open: CPS,0,0 refused too", kMinolta, {{"CPS,1,0", {"ER00\r"}}, {"CPS,0,0", {"ER00\r"}}}, {},
       Step::Open, 0},
      {"Minolta zero calibration refused", kMinolta, {{"UZC", {"ER03\n"}}}, {}, Step::ZeroCalibrate, 0, {}, {}, 1},
      {"Minolta white calibration asking for a zero calibration", kMinolta, {{"CAL", {"ER07\r"}}}, {},
       Step::Calibrate, 0, 0, 1, 1},
      {"Minolta reading asking for a zero calibration", kMinolta, {}, "ER07\r", Step::Measure, 0, 0, 1, 1},
      {"Minolta reading with another error", kMinolta, {}, "ER11\r", Step::Measure, 0, 7, 0, 0},
      {"Minolta reading with a value that is no number", kMinolta, {}, MinoltaReading("inf"), Step::Measure, 0, 7},
      {"X-Rite reading whose error query answers 12", kXrite, {{"me", {"<12>\r"}}}, {}, Step::Measure, 0, 7},
      {"X-Rite reading whose error query answers 0", kXrite, {{"me", {"<00>\r"}}}, XriteReading(), Step::Measure, 1,
       6},
      {"X-Rite reading with its fields cut short", kXrite, {}, std::string(40, '\r'), Step::Measure, 0, 7},
      {"X-Rite white calibration without the white", kXrite, {{"3ys", {kSilence}}}, {}, Step::Calibrate, 0, 7, 1},
  };
}

TEST_F(SerialProtocolTest, ScriptedRepliesEndEachStepAsTheInstrumentMeans) {
  for (const ScriptedCase& c : ScriptedCases()) {
    SCOPED_TRACE(c.what);
    ResetSpectroState();
    // A clock that reads the fixture's now and a sleep that returns at once, so a scripted silence
    // does not stall the loop in real time.
    SetSpectroClock({[this] { return now; }, [](milliseconds) {}});
    simulation::InstrumentSimulator& sim = startInstrument(c.model.kind);
    // Replies are scripted before the open, so the open's own commands meet them too.
    for (const auto& [command, replies] : c.replies) sim.script(command, replies);
    if (c.pressSends) sim.scriptPress(*c.pressSends);

    int result = open(c.model);
    if (c.step == Step::Open) {
      EXPECT_EQ(result != 0, c.result != 0);
      // Open cases check only zero against nonzero. CloseSpectro returns 1 only when the open left
      // the port open.
      EXPECT_EQ(CloseSpectro(), result != 0 ? 1 : 0) << "a failed open leaves the port closed";
    } else {
      ASSERT_NE(result, 0);
      SetSpectroReadingsPerCalibration(7);
      // Only kind 4 runs a zero calibration; every other kind counts it as 1 and moves on.
      result = c.model.kind == 4 ? ZeroCalibrateSpectro() : 1;
      // Each step before the one under test must succeed; result holds the last step's return
      // value.
      if (c.step == Step::Calibrate || c.step == Step::Measure) {
        ASSERT_EQ(result, 1);
        result = CalibrateSpectro();
      }
      if (c.step == Step::Measure) {
        ASSERT_EQ(result, 1);
        result = pressAndMeasure(nullptr);
      }
      EXPECT_EQ(result, c.result);
    }
    // Every optional expectation is checked only when the case sets it.
    if (c.readingsLeft) {
      EXPECT_EQ(spectroState().readingsLeft, *c.readingsLeft);
    }
    if (c.due) {
      EXPECT_EQ(NeedsSpectroCalibration(), *c.due);
    }
    if (c.needsZero) {
      EXPECT_EQ(NeedsSpectroZeroCalibration(), *c.needsZero);
    }
    if (c.sent) {
      EXPECT_TRUE(sim.hasReceived(*c.sent));
    }
    CloseSpectro();
  }
}

TEST_F(SerialProtocolTest, InstrumentsGetThePausesTheyNeed) {
  struct Case {
    Model model;
    bool calibrate;
    std::vector<milliseconds> pauses;
  };
  // The Spectrolino asks for no pause. The SpectroEye pauses once for 5500 ms, the SPM once for
  // 2000 ms by the end of its calibration, and the Minolta three times for 200 ms while opening.
  const Case cases[] = {
      {kSpectrolinoSpot, false, {}},
      {kSpectroEye, false, {milliseconds(5500)}},
      {kSpm, true, {milliseconds(2000)}},
      {kMinolta, false, {milliseconds(200), milliseconds(200), milliseconds(200)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model.name);
    ResetSpectroState();
    pauses.clear();
    // The sleep function records each pause, so the list holds exactly the pauses the open (and
    // the SPM's calibration) asked for, in order.
    SetSpectroClock({[this] { return now; }, [this](milliseconds pause) { pauses.push_back(pause); }});
    startInstrument(c.model.kind);
    ASSERT_NE(open(c.model), 0);
    if (c.calibrate) {
      ASSERT_EQ(CalibrateSpectro(), 1);
    }
    EXPECT_EQ(pauses, c.pauses);
    CloseSpectro();
  }
}

TEST_F(SerialProtocolTest, TheHostTriggerStartsAGretagReadingOnlyWithReadingsLeft) {
  struct Case {
    Model model;
    std::optional<std::string> reply;
    int readingsPerCalibration;
    int result;
    bool sent;
  };
  // The Spectrolino's trigger result follows the scripted reply: 37 gives 1 and 38 gives 0. With
  // no readings per calibration it returns 0 without sending. X-Rite and Minolta return 1 and send
  // nothing.
  const Case cases[] = {
      {kSpectrolinoSpot, ": 37 0\r\n", 5, 1, true},
      {kSpectrolinoSpot, ": 38 0\r\n", 5, 0, true},
      {kSpectrolinoSpot, {}, 0, 0, false},
      {kXrite, {}, 5, 1, false},
      {kMinolta, {}, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model.name) + " " + c.reply.value_or(""));
    ResetSpectroState();
    simulation::InstrumentSimulator& sim = startInstrument(c.model.kind);
    if (c.reply) sim.script("; 32", {*c.reply});
    ASSERT_NE(open(c.model), 0);
    SetSpectroReadingsPerCalibration(c.readingsPerCalibration);
    const std::size_t before = sim.received().size();
    EXPECT_EQ(TriggerSpectroMeasurement(), c.result);
    // A rise in the received count shows that the trigger sent a command.
    EXPECT_EQ(sim.received().size() > before, c.sent);
    CloseSpectro();
  }
}

TEST_F(SerialProtocolTest, TheScanningTableCommandsGiveTheNumbersOfTheirReplies) {
  simulation::InstrumentSimulator& sim = startInstrument(kSpectroScanTable.kind);
  // Each table call returns a number taken from its scripted reply; for example, ": 208 0 6" makes
  // SetSpectroTableMode return 6.
  sim.script("; 208 4", {": 208 0 6\r\n"});
  sim.script("; 208 17", {": 208 0 2\r\n"});
  sim.script("; 208 0 10 20 30", {": 208 0 9\r\n"});
  // Two replies for two successive calls. Command5 fills both outputs from either reply, but
  // returns 1 only for code 208 and 0 for 209.
  sim.script("; 208 5 3", {": 208 0 0 0 41 42\r\n", ": 209 0 0 0 43 44\r\n"});
  sim.script("; 208 21 1", {": 208 0 0 5 51 52\r\n"});
  sim.script("; 208 34", {": 208 0 8\r\n"});
  sim.script("; 208 35", {": 208 0 7\r\n"});
  ASSERT_NE(open(kSpectroScanTable), 0);

  EXPECT_EQ(SetSpectroTableMode(1), 6);
  EXPECT_EQ(SetSpectroTableOption(0), 2);
  EXPECT_EQ(SpectroTableCommand0(10, 20, 30), 9);
  int first = 0, second = 0;
  EXPECT_EQ(SpectroTableCommand5(3, &first, &second), 1);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(41, 42));
  EXPECT_EQ(SpectroTableCommand5(3, &first, &second), 0) << "code 209";
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(43, 44));
  // Command20 has no scripted reply here, yet returns 1.
  EXPECT_EQ(SpectroTableCommand20(), 1);
  EXPECT_EQ(SpectroTableCommand21(&first, &second), 5);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(51, 52));
  EXPECT_EQ(SpectroTableCommand34(), 8);
  EXPECT_EQ(SpectroTableCommand35(), 7);
  CloseSpectro();

  // The mute set after the close still holds at the next open, so Command20 then gets no reply and
  // returns 0.
  sim.mute("; 208 20");
  ASSERT_NE(open(kSpectroScanTable), 0);
  EXPECT_EQ(SpectroTableCommand20(), 0) << "no reply";
}

// On a Spectrolino every table call returns 0 and sends nothing at all.
TEST_F(SerialProtocolTest, TheTableCommandsNeedAnOpenSpectroScan) {
  simulation::InstrumentSimulator& sim = startInstrument(kSpectrolinoSpot.kind);
  ASSERT_NE(open(kSpectrolinoSpot), 0);
  const std::size_t before = sim.received().size();
  int first = 0, second = 0;
  EXPECT_EQ(SetSpectroTableMode(1), 0);
  EXPECT_EQ(SetSpectroTableOption(1), 0);
  EXPECT_EQ(SpectroTableCommand0(1, 2, 3), 0);
  EXPECT_EQ(SpectroTableCommand5(1, &first, &second), 0);
  EXPECT_EQ(SpectroTableCommand20(), 0);
  EXPECT_EQ(SpectroTableCommand21(&first, &second), 0);
  EXPECT_EQ(SpectroTableCommand34(), 0);
  EXPECT_EQ(SpectroTableCommand35(), 0);
  EXPECT_EQ(sim.received().size(), before);
}

TEST_F(SerialProtocolTest, WithSpmDebugSetCommandsAndRepliesAreTraced) {
  startInstrument(kSpectrolinoSpot.kind);
  // SPM_DEBUG is set with an empty value, overwriting any existing one.
  ASSERT_EQ(::setenv("SPM_DEBUG", "", 1), 0);
  testing::internal::CaptureStdout();
  const int opened = open(kSpectrolinoSpot);
  const std::string trace = testing::internal::GetCapturedStdout();
  ::unsetenv("SPM_DEBUG");
  ASSERT_NE(opened, 0);
  // The first exchange in the trace must be the open's status query. The counts are byte lengths
  // in a two-wide field: "; 0\r\n" is 5 bytes and ": 11 0 0 0 0 1\r\n" is 16.
  EXPECT_EQ(trace.rfind("SEND ( 5) - ; 0\r\nRECV (16) - : 11 0 0 0 0 1\r\n\n\n", 0), 0u) << trace;
  EXPECT_NE(trace.find("SEND (10) - ; 77 155\r\nRECV ( 8) - : 31 0\r\n\n\n"), std::string::npos) << trace;
  CloseSpectro();

  testing::internal::CaptureStdout();
  ASSERT_NE(open(kSpectrolinoSpot), 0);
  // SPM_DEBUG is unset before this open, and it prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "without SPM_DEBUG at the open";
}

// --- A silent instrument -----------------------------------------------------------------

struct SilentCase {
  // Muted commands get no reply, and an empty list silences the whole instrument. pressFirst
  // presses the button before the operation, pressSends replaces what the press sends, and
  // operation is the call that must return 0.
  const char* what;
  Model model;
  std::vector<std::string> muted;  // empty: the instrument falls silent altogether
  bool pressFirst;
  std::optional<std::string> pressSends;
  int (*operation)();
};

// Adapts MeasureSpectro(nullptr) to the int (*)() type of SilentCase::operation.
int Measure() { return MeasureSpectro(nullptr); }

TEST_F(SerialProtocolTest, EveryWaitForASilentInstrumentEndsWithNothingAtTheReplyLimit) {
  const milliseconds limit(1000);
  const SilentCase cases[] = {
      {"Gretag white calibration", kSpectrolinoSpot, {}, false, {}, CalibrateSpectro},
      {"Gretag status request", kSpectrolinoSpot, {}, false, {}, Measure},
      {"Gretag spectrum request", kSpectrolinoSpot, {"; 5 9 0"}, true, {}, Measure},
      {"Gretag host trigger", kSpectrolinoSpot, {}, false, {}, TriggerSpectroMeasurement},
      {"X-Rite white calibration", kXrite, {"yw"}, false, {}, CalibrateSpectro},
      {"X-Rite error query", kXrite, {"me"}, true, {}, Measure},
      {"X-Rite reading that stops half way", kXrite, {}, true, std::string(20, '\r'), Measure},
      {"Minolta reading without its end", kMinolta, {}, true, "OK00,1.0,2.0", Measure},
  };
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSpectroState();
    SetSpectroClock({[this] { return now; }, [](milliseconds) {}});
    simulation::InstrumentSimulator& sim = startInstrument(c.model.kind);
    setReplyLimit(limit);
    SetSpectroReadingsPerCalibration(7);
    ASSERT_NE(open(c.model), 0);
    if (c.model.kind == 4) {
      ASSERT_EQ(ZeroCalibrateSpectro(), 1);
    }
    // Calibrates first unless the white calibration is itself the operation under test.
    if (c.operation != CalibrateSpectro) {
      ASSERT_EQ(CalibrateSpectro(), 1);
    }
    if (c.pressSends) sim.scriptPress(*c.pressSends);
    // The press is handled before any silence is set. For every kind but 1, the test also waits
    // until input is pending on the port.
    if (c.pressFirst) {
      sim.press();
      ASSERT_TRUE(test_support::WaitFor([&] { return sim.pressesHandled() == 1; }));
      if (c.model.kind != 1) {
        ASSERT_TRUE(test_support::WaitFor([] { return SpectroInputPending() != 0; }));
      }
    }
    // The silence is applied only after setup, so the open and the calibration still get their
    // replies.
    for (const std::string& command : c.muted) sim.mute(command);
    if (c.muted.empty()) sim.setSilent(true);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.operation(), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // Measured on the real steady clock: a wait must last at least the 1000 ms reply limit, but
    // stay under 30 s.
    EXPECT_GE(took, limit) << "the wait ended before the limit";
    EXPECT_LT(took, std::chrono::seconds(30)) << "the wait went on past the limit";
    CloseSpectro();
  }
}

}  // namespace
}  // namespace caltools_test
