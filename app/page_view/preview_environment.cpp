#include "app/page_view/preview_environment.h"

#include <memory>

#include "app/printer/printer_driver.h"
#include "calibration/object/klt_v600.h"
#include "foundation/records/driver_devmode.h"

PreviewEnvironment PreviewEnvironmentOf(const PrinterDriver& driver) {
  PreviewEnvironment environment;
  const std::span<const std::uint8_t> record = driver.record();
  if (record.size() >= devmode::kHeadLength) {
    const ConstDevmodeView head(record);
    environment.driverMode = head.calibrationMode();
    environment.inkChannelCount = head.channelCount();
  }
  // The screen colour of inks depends on the settings head alone (the inks it names and
  // their table colours), so an unloaded calibration object holding a copy of the head
  // gives the same colours as the open one, and belongs to the loader alone.
  const auto* calibration = dynamic_cast<const KLT_CLASS_V600*>(driver.calibration());
  if (calibration == nullptr) return environment;
  auto own = std::make_shared<KLT_CLASS_V600>();
  own->settingsHead = calibration->settingsHead;
  environment.inkScreenColour = [own](std::span<const std::uint8_t> inks) {
    std::array<int, 3> rgb{255, 255, 255};
    own->InksToScreenRgb(inks, rgb[0], rgb[1], rgb[2]);
    return rgb;
  };
  return environment;
}
