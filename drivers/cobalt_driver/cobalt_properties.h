#pragma once
// The settings dialog of cobalt_driver as plain logic: resolution and direction on top of
// the rules every plug-in's dialog shares, a third colour mode ("Channels"), and the dot
// size, which comes with the calibration and is not offered.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/properties/printer_properties.h"

namespace cobalt {

class CobaltProperties : public printer_properties::Model {
 public:
  enum ChoiceIndex : std::size_t { kResolutionChoice, kDirectionChoice };
  static constexpr int kChannelColours = 2;

  CobaltProperties(std::span<const std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

 protected:
  void LoadTail(std::span<const std::uint8_t> settings) override;
  std::vector<printer_properties::Choice> Choices() const override;
  bool TakeChoice(std::size_t index, int value) override;
  bool ParametersDiffer(std::span<const std::uint8_t> original) const override;
  void StoreTail(std::span<std::uint8_t> record) const override;
  std::vector<std::string> ColourModes() const override;
  std::optional<int> ColourModeOf(std::int8_t stored) const override;
  std::int8_t StoredColourMode(int mode) const override;

 private:
  int resolution_ = 0;  // index into 360, 540, 720 dpi
  int direction_ = 1;
  int dotSize_ = kSmall;
};

}  // namespace cobalt
