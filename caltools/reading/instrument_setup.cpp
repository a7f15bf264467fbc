/*
 * Gets the configured spectrophotometer ready for a reading. It reads the instrument's name and
 * port, then opens it in table or spot mode by its capabilities while the operator retries. It
 * then sets the readings per calibration, zero calibrates after confirmation, switches the table
 * option and white calibrates as asked. LayerSetUpInstrument forwards each step to the instrument
 * layer's calls, while PrepareInstrument talks only to the SetUpInstrument interface and the
 * dialog services.
 */
#include "caltools/reading/instrument_setup.h"

#include <string_view>

#include "caltools/instrument_calls.h"

namespace caltools {

namespace {

constexpr int kTableMode = 4;
constexpr int kSpotMode = 1;

class LayerSetUpInstrument : public SetUpInstrument {
 public:
  void ReadSettings(std::string& name, int& port) override {
    // The layer writes the name into a zeroed buffer of kSpectroNameSize.
    char text[kSpectroNameSize] = {};
    ReadSpectroSettings(text, &port);
    name = text;
  }
  int Capabilities(const std::string& name) override { return GetSpectroCaps(name.c_str()); }
  bool Open(const std::string& name, int port, int mode) override { return OpenSpectro(name.c_str(), port, mode) != 0; }
  void SetReadingsPerCalibration(int readings) override { SetSpectroReadingsPerCalibration(readings); }
  bool NeedsZeroCalibration() override { return NeedsSpectroZeroCalibration() != 0; }
  void ZeroCalibrate() override { ZeroCalibrateSpectro(); }
  void SetTableOption(int flag) override { SetSpectroTableOption(flag); }
  bool NeedsCalibration() override { return NeedsSpectroCalibration() != 0; }
  bool Calibrate() override { return CalibrateSpectro() != 0; }
  void Close() override { CloseSpectro(); }
};

bool Confirmed(DialogServices& services, std::string_view text) {
  // Any answer but Cancel counts as going on.
  return services.ShowMessage(text, "", MessageIcon::kQuestion, MessageButtons::kOkCancel) != MessageAnswer::kCancel;
}

// Asks for the white reference and calibrates until the instrument takes it; false when
// the operator cancelled. The wait cursor shows only while the instrument works.
bool CalibrateUntilDone(DialogServices& services, SetUpInstrument& instrument) {
  for (;;) {
    if (!Confirmed(services, "Spectrophotometer calibration")) return false;
    // The wait cursor lives for one attempt; a failed Calibrate asks again, and only a Cancel ends
    // the loop.
    WaitCursor wait(services);
    if (instrument.Calibrate()) return true;
  }
}

}  // namespace

std::unique_ptr<SetUpInstrument> MakeLayerSetUpInstrument() { return std::make_unique<LayerSetUpInstrument>(); }

bool PrepareInstrument(DialogServices& services, SetUpInstrument& instrument, const InstrumentSetUp& setUp) {
  std::string name;
  int port = 0;
  instrument.ReadSettings(name, port);
  // When no instrument is configured, the reading runs without opening anything.
  if (name == kSpectroNotInstalled) return true;
  const int mode = (instrument.Capabilities(name) & kSpectroTable) != 0 ? kTableMode : kSpotMode;
  // Retry tries again, Abort ends the command, and Ignore runs the reading without the instrument.
  while (!instrument.Open(name, port, mode)) {
    const MessageAnswer answer = services.ShowMessage("Spectrophotometer not found", "", MessageIcon::kInformation,
                                                      MessageButtons::kAbortRetryIgnore);
    if (answer == MessageAnswer::kAbort) return false;
    if (answer == MessageAnswer::kIgnore) return true;
  }
  instrument.SetReadingsPerCalibration(setUp.readingsPerCalibration);
  if (instrument.NeedsZeroCalibration()) {
    if (!Confirmed(services, "Spectrophotometer zero calibration")) return false;
    instrument.ZeroCalibrate();
  }
  if (setUp.tableOption) instrument.SetTableOption(1);
  // The white calibration is skipped only when it is neither forced nor needed.
  if (!setUp.alwaysCalibrateWhite && !instrument.NeedsCalibration()) return true;
  return CalibrateUntilDone(services, instrument);
}

}  // namespace caltools
