/*
 * Lets a test stand a simulated measuring instrument where the calibration tools look for one, for
 * as long as the object lives. A serial instrument starts an instrument simulator, maps the port
 * name COM<n> in the settings store to the simulator's device path, and writes the instrument
 * settings for that port. A library instrument builds a shared simulated device and installs it as
 * the one library its kind uses. Both tell the two kinds apart by KindOf and make and undo the
 * instrument settings through Configure and ForgetConfiguration.
 */
#include "tests/support/instruments/bound_instruments.h"

#include <stdexcept>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_models.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/simulated_bindings.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/support/wait_for.h"

namespace instrument_test {
namespace {

// ForgetConfiguration deletes the SpectroName and SpectroPort values under this key.
constexpr char kVendorKey[] = R"(SOFTWARE\QVR)";

// The kinds of the library instruments; every other kind talks over a serial port.
constexpr int kEyeOneKind = 6;
// Kinds 6 and 8 choose the library branch; any other kind is taken as serial.
constexpr int kI1Pro3Kind = 8;

// Throws on a model name the model table does not know.
int KindOf(const std::string& model) {
  const caltools::SpectroModel* found = caltools::FindSpectroModel(model.c_str());
  if (found == nullptr) throw std::runtime_error("no instrument model named " + model);
  return found->kind;
}

// WriteSpectroSettings reports failure by returning 0.
void Configure(const std::string& model, int port) {
  if (caltools::WriteSpectroSettings(model.c_str(), port) == 0)
    throw std::runtime_error("the settings store refused the instrument settings");
}

void ForgetConfiguration() {
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  (void)store.deleteValue(kVendorKey, "SpectroName");
  (void)store.deleteValue(kVendorKey, "SpectroPort");
}

// Port 3 gives "COM3", the name the port mapping is stored under.
std::string PortName(int port) { return "COM" + std::to_string(port); }

}  // namespace

SerialInstrumentOnPort::SerialInstrumentOnPort(const std::string& model, int port, simulation::Sheet sheet)
    : port_(port) {
  const int kind = KindOf(model);
  // Checked before the simulator starts, so a wrong model starts nothing.
  if (kind == kEyeOneKind || kind == kI1Pro3Kind) throw std::runtime_error(model + " is not a serial instrument");
  platform::Result<std::unique_ptr<simulation::InstrumentSimulator>> started =
      simulation::InstrumentSimulator::start(kind, std::move(sheet));
  if (!started) throw std::runtime_error("the simulated " + model + " did not start: " + started.error());
  simulator_ = std::move(*started);
  // The mapping is set before Configure, so the configured port already leads to the simulator's
  // device.
  if (!platform::SettingsStore::fromEnvironment()
           .setString(platform::kPortsSettingsKey, PortName(port_), simulator_->devicePath())
           .ok())
    throw std::runtime_error("the settings store refused the port mapping");
  Configure(model, port_);
}

SerialInstrumentOnPort::~SerialInstrumentOnPort() {
  ForgetConfiguration();
  (void)platform::SettingsStore::fromEnvironment().deleteValue(platform::kPortsSettingsKey, PortName(port_));
}

// True when the simulator handled this press within WaitFor's deadline; the count taken before the
// press keeps earlier presses from counting.
bool SerialInstrumentOnPort::press() {
  const int handled = simulator_->pressesHandled();
  simulator_->press();
  return test_support::WaitFor([&] { return simulator_->pressesHandled() > handled; });
}

LibraryInstrument::LibraryInstrument(const std::string& model, simulation::Sheet sheet) {
  const int kind = KindOf(model);
  if (kind != kEyeOneKind && kind != kI1Pro3Kind) throw std::runtime_error(model + " is not a library instrument");
  // The device reads deviceMs through `this` on each call, so a test can change it while
  // measuring.
  device_ = std::make_shared<caltools::SimulatedLibraryDevice>(caltools::SimulatedDeviceSetup{
      [sheet = std::move(sheet)] { return sheet; }, kind == kI1Pro3Kind ? "i1Pro3" : "EyeOne",
      [this] { return deviceMs.load(); }, 0});
  // Only the library of this kind is installed; the other is set to none.
  if (kind == kI1Pro3Kind)
    caltools::SetSpectroLibraries(nullptr, caltools::SimulatedI1Pro3(device_));
  else
    caltools::SetSpectroLibraries(caltools::SimulatedEyeOne(device_), nullptr);
  // A library instrument takes no port, but the configuration counts as made only with one.
  Configure(model, 1);
}

LibraryInstrument::~LibraryInstrument() {
  ForgetConfiguration();
  caltools::SetSpectroLibraries(nullptr, nullptr);
}

}  // namespace instrument_test
