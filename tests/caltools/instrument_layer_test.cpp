// The layer's own rules, whatever the instrument: models, settings, refusals to open, the
// readings-left counter and the age of a white calibration, the getters and the white
// correction. The instrument is a simulated Spectrolino on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/caltools/simulated_instrument.h"
#include "tests/support/instruments/instrument_models.h"

namespace caltools_test {
namespace {

using namespace caltools;

using instrument_test::kSpectrolino;
using instrument_test::kSpectrolinoKind;

TEST(SpectroModels, TheListAndTheCapabilitiesFollowTheModelTable) {
  // The list ends with a null entry, which is checked after the eight names.
  const char* const* names = ListSpectroModels();
  const std::vector<std::pair<std::string, int>> expected = {
      {"Gretag SPM", 1},          {"Gretag Spectrolino", 3}, {"Gretag SpectroScan", 7}, {"X-Rite SP Serie", 1},
      {"Minolta CM-2x00d", 1},    {"Gretag Eye-One", 11},    {"Gretag SpectroEye", 1},  {"Xrite i1 Pro 3", 11}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(names[i], nullptr) << i;
    EXPECT_EQ(names[i], expected[i].first);
    EXPECT_EQ(GetSpectroCaps(names[i]), expected[i].second) << names[i];
  }
  EXPECT_EQ(names[expected.size()], nullptr);
  // Names must match exactly: different letter case, a trailing space, an empty name, "not
  // installed" and a null name all get capabilities 0.
  for (const char* other : {"gretag spm", "Gretag SPM ", "", kSpectroNotInstalled})
    EXPECT_EQ(GetSpectroCaps(other), 0) << '"' << other << '"';
  EXPECT_EQ(GetSpectroCaps(nullptr), 0);
}

TEST(SpectroSettings, NameAndPortRoundTripAndALongNameIsCut) {
  struct Case {
    const char* written;
    int port;
    std::string readName;
    int readResult;
  };
  const std::string longName(60, 'x');
  // A stored "not installed" reads back with result 0, while no name reads back as "" with result
  // 1. A 60-character name comes back cut to 39 characters. The port always comes back as written.
  const Case cases[] = {
      {"X-Rite SP Serie", 3, "X-Rite SP Serie", 1},
      {kSpectroNotInstalled, 0, kSpectroNotInstalled, 0},
      {nullptr, 2, "", 1},
      {longName.c_str(), 4, std::string(39, 'x'), 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(WriteSpectroSettings(c.written, c.port), 1);
    char name[kSpectroNameSize];
    // Filling the buffer with '?' first shows that each read writes a full, terminated name.
    std::memset(name, '?', sizeof name);
    int port = -1;
    EXPECT_EQ(ReadSpectroSettings(name, &port), c.readResult) << c.readName;
    EXPECT_EQ(std::string(name), c.readName);
    EXPECT_EQ(port, c.port);
  }
}

TEST(SpectroSettings, NothingStoredReadsAsNoInstrument) {
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  (void)store.deleteValue(R"(SOFTWARE\QVR)", "SpectroName");
  (void)store.deleteValue(R"(SOFTWARE\QVR)", "SpectroPort");
  // The buffer and port start with other values, to show that a read with nothing stored clears
  // both.
  char name[kSpectroNameSize] = "left over";
  int port = 9;
  EXPECT_EQ(ReadSpectroSettings(name, &port), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(port, 0);
}

class SpectroLayerTest : public SimulatedInstrumentTest {
 protected:
  // Opens the Spectrolino on COM2 and calibrates it for `mode`.
  void openAndCalibrate(int mode) {
    ASSERT_NE(OpenSpectro(kSpectrolino, kPort, mode), 0);
    ASSERT_EQ(CalibrateSpectro(), 1);
  }

  // One reading in the mode the instrument is open for.
  void read(float* out = nullptr) {
    if ((spectroState().mode & kSpectroEmission) != 0) {
      ASSERT_EQ(MeasureSpectro(out), 1);
    }
    else
      ASSERT_EQ(pressAndMeasure(out), 1);
  }
};

TEST_F(SpectroLayerTest, OpenRefusesWhatItCannotServeAndTouchesNoPort) {
  startInstrument(kSpectrolinoKind);
  // COM3 maps to a device that does not exist, so the last case fails when the port is opened.
  ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                  .setString(platform::kPortsSettingsKey, "COM3", "/nonexistent/tty")
                  .ok());
  struct Case {
    const char* what;
    const char* name;
    int port;
    int mode;
  };
  const Case cases[] = {
      {"no instrument installed", kSpectroNotInstalled, kPort, kSpectroSpot},
      {"an empty name", "", kPort, kSpectroSpot},
      {"no name", nullptr, kPort, kSpectroSpot},
      {"a name in other letters", "gretag spectrolino", kPort, kSpectroSpot},
      {"a mode the model lacks", kSpectrolino, kPort, kSpectroTable | kSpectroStrip},
      {"a model this build cannot drive", "Gretag Eye-One", kPort, kSpectroSpot},
      {"a port that does not open", kSpectrolino, 3, kSpectroSpot},
  };
  // After each refusal the layer stays closed, so calibrating and closing both return 0.
  for (const Case& c : cases) {
    EXPECT_EQ(OpenSpectro(c.name, c.port, c.mode), 0) << c.what;
    EXPECT_EQ(CalibrateSpectro(), 0) << c.what << ": the layer stays closed";
    EXPECT_EQ(CloseSpectro(), 0) << c.what;
  }
  // No case sends anything to the instrument, not even the one whose port fails to open.
  EXPECT_TRUE(instrument().received().empty());
  (void)platform::SettingsStore::fromEnvironment().deleteValue(platform::kPortsSettingsKey, "COM3");
}

TEST_F(SpectroLayerTest, ASecondOpenReturnsTheSameMarkerAndSendsNothing) {
  startInstrument(kSpectrolinoKind);
  const int marker = OpenSpectro(kSpectrolino, kPort, kSpectroSpot);
  ASSERT_GT(marker, 0);
  const std::size_t commands = instrument().received().size();
  EXPECT_EQ(OpenSpectro(kSpectrolino, kPort, kSpectroSpot), marker);
  // While the instrument is open, any further open returns the first marker, even for another
  // model and port.
  EXPECT_EQ(OpenSpectro("Minolta CM-2x00d", 1, kSpectroSpot), marker);
  EXPECT_EQ(instrument().received().size(), commands);
  EXPECT_EQ(CloseSpectro(), 1);
  // Close succeeds once; a second close finds nothing open and returns 0.
  EXPECT_EQ(CloseSpectro(), 0);
}

TEST_F(SpectroLayerTest, ReadingsLeftAndTheCalibrationsAgeDecideWhenAWhiteCalibrationIsDue) {
  startInstrument(kSpectrolinoKind);
  struct Case {
    const char* what;
    int mode;
    int perCalibration;
    int readings;
    std::int64_t secondsLater;
    int readingsLeft;
    int due;
  };
  // With 3 readings per calibration, 2 readings leave 1 and 3 leave 0, which makes a calibration
  // due; a fourth reading does not go below 0. A calibration becomes due by age after more than
  // 1800 s, so 1801 s is due and 1800 s is not. Emission ignores the setting and allows 1000
  // readings, so 3 readings leave 997.
  const Case cases[] = {
      {"fresh", kSpectroSpot, 3, 0, 0, 3, 0},
      {"two of three readings", kSpectroSpot, 3, 2, 0, 1, 0},
      {"three of three readings", kSpectroSpot, 3, 3, 0, 0, 1},
      {"a fourth reading leaves the counter at 0", kSpectroSpot, 3, 4, 0, 0, 1},
      {"1800 s after the calibration", kSpectroSpot, 3, 1, 1800, 2, 0},
      {"1801 s after the calibration", kSpectroSpot, 3, 1, 1801, 2, 1},
      {"emission allows 1000 readings", kSpectroEmission, 3, 3, 0, 997, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSpectroReadingsPerCalibration(c.perCalibration);
    openAndCalibrate(c.mode);
    for (int i = 0; i < c.readings; ++i) read();
    // The fixture's clock `now` moves forward, so age is checked without waiting.
    now += c.secondsLater;
    EXPECT_EQ(spectroState().readingsLeft, c.readingsLeft);
    EXPECT_EQ(NeedsSpectroCalibration(), c.due);
    CloseSpectro();
  }
}

TEST_F(SpectroLayerTest, TheCountersOutliveACloseButAnotherModeAsksForANewCalibration) {
  startInstrument(kSpectrolinoKind);
  SetSpectroReadingsPerCalibration(5);
  openAndCalibrate(kSpectroSpot);
  read();
  CloseSpectro();
  // With the instrument closed, no calibration is reported as due.
  EXPECT_EQ(NeedsSpectroCalibration(), 0) << "closed";

  ASSERT_NE(OpenSpectro(kSpectrolino, kPort, kSpectroSpot), 0);
  // The counter survives the close: 5 allowed, 1 read, so 4 are left on reopening in the same
  // mode.
  EXPECT_EQ(spectroState().readingsLeft, 4);
  EXPECT_EQ(NeedsSpectroCalibration(), 0);
  CloseSpectro();

  ASSERT_NE(OpenSpectro(kSpectrolino, kPort, kSpectroEmission), 0);
  EXPECT_EQ(NeedsSpectroCalibration(), 1);
  CloseSpectro();
  ASSERT_NE(OpenSpectro(kSpectrolino, kPort, kSpectroSpot), 0);
  EXPECT_EQ(NeedsSpectroCalibration(), 1) << "back to reflectance is another mode again";
}

TEST_F(SpectroLayerTest, CalibrationsAndReadingsNeedAnOpenInstrument) {
  startInstrument(kSpectrolinoKind);
  // Every call here comes before any open, so each returns 0 and nothing reaches the port.
  float spectrum[16] = {};
  EXPECT_EQ(CalibrateSpectro(), 0);
  EXPECT_EQ(ZeroCalibrateSpectro(), 0);
  EXPECT_EQ(MeasureSpectro(spectrum), 0);
  EXPECT_EQ(TriggerSpectroMeasurement(), 0);
  EXPECT_EQ(NeedsSpectroCalibration(), 0);
  EXPECT_EQ(SetSpectroTableOption(1), 0);
  EXPECT_TRUE(instrument().received().empty());
}

TEST_F(SpectroLayerTest, TheGetterRgbStopsAtBlackAndAtFullScale) {
  Spectrum black{};
  Spectrum bright;
  bright.fill(200.0f);
  // The sheet gives an all-zero spectrum and then one filled with 200, so the two readings end at
  // the clamped RGB values 0 and 255.
  startInstrument(kSpectrolinoKind, simulation::Sheet{{black, bright}});
  openAndCalibrate(kSpectroSpot);
  for (int expected : {0, 255}) {
    read();
    int R = -1, G = -1, B = -1;
    GetSpectroRGB(&R, &G, &B);
    EXPECT_EQ(R, expected);
    EXPECT_EQ(G, expected);
    EXPECT_EQ(B, expected);
  }
}

TEST_F(SpectroLayerTest, AReadingWithoutABufferStillSetsTheValuesOfTheReading) {
  const simulation::Sheet sheet = SmallSheet();
  startInstrument(kSpectrolinoKind, sheet);
  openAndCalibrate(kSpectroSpot);
  read(nullptr);
  // The expected values come from the same conversions applied to the first patch of the sheet.
  float X, Y, Z, L, a, b, x, y, Y2;
  SpectrumToXYZ(sheet.patches[0], X, Y, Z);
  XYZToLab(X, Y, Z, L, a, b);
  XYZToxyY(X, Y, Z, x, y, Y2);
  float got[9];
  GetSpectroXYZ(&got[0], &got[1], &got[2]);
  GetSpectroLab(&got[3], &got[4], &got[5]);
  GetSpectroxyY(&got[6], &got[7], &got[8]);
  const float expected[9] = {X, Y, Z, L, a, b, x, y, Y2};
  for (int i = 0; i < 9; ++i) {
    // The tolerance is 1e-3, scaled up by the value's size when that is above 1.
    EXPECT_NEAR(got[i], expected[i], 1e-3 * std::max(1.0f, std::abs(expected[i]))) << i;
  }
}

TEST_F(SpectroLayerTest, WhiteCorrectionTakesTheWhiteAsReferenceAndRefusesAWhiteOfZero) {
  Spectrum black{};
  const simulation::Sheet small = SmallSheet();
  const Spectrum paper = small.patches[0];
  // In emission mode readings are taken without a press, so the sheet is read in order: black,
  // then the paper three times.
  startInstrument(kSpectrolinoKind, simulation::Sheet{{black, paper, paper, paper}});
  openAndCalibrate(kSpectroEmission);

  // The first capture takes the black patch as the white. Correction with it returns 0, and the
  // paper reading that follows stays uncorrected.
  ASSERT_EQ(CaptureSpectroWhite(), 1);
  EXPECT_EQ(SetSpectroWhiteCorrection(1), 0) << "a black white";
  ASSERT_EQ(MeasureSpectro(nullptr), 1);
  float Yraw, xraw, yraw;
  GetSpectroxyY(&xraw, &yraw, &Yraw);
  EXPECT_GT(xraw, 0.2f) << "correction stayed off";

  // The second capture takes the paper as the white, so correcting the next paper reading applies
  // it to itself.
  ASSERT_EQ(CaptureSpectroWhite(), 1);
  ASSERT_EQ(SetSpectroWhiteCorrection(1), 1);
  ASSERT_EQ(MeasureSpectro(nullptr), 1);
  float x, y, Y, L, a, b;
  GetSpectroxyY(&x, &y, &Y);
  GetSpectroLab(&L, &a, &b);
  // The white itself: its chromaticity and its a, b move to 0, its Y and L to at most 98.
  EXPECT_NEAR(x, 0.0f, 1e-4);
  EXPECT_NEAR(y, 0.0f, 1e-4);
  EXPECT_NEAR(a, 0.0f, 1e-3);
  EXPECT_NEAR(b, 0.0f, 1e-3);
  EXPECT_NEAR(Y, std::min(98.0f, Yraw), 1e-2);
  EXPECT_LE(L, 98.0f);
}

}  // namespace
}  // namespace caltools_test
