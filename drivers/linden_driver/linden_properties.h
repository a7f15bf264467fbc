#pragma once
// The settings dialog of linden_driver as plain logic: resolution, direction and dot size
// on top of the rules every plug-in's dialog shares, with the rules that keep a chosen
// calibration's dot family and its finest resolution and dot size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/linden_driver/linden_models.h"
#include "drivers/properties/printer_properties.h"

namespace linden {

class LindenProperties : public printer_properties::Model {
 public:
  enum ChoiceIndex : std::size_t { kResolutionChoice, kDirectionChoice, kDotSizeChoice };

  LindenProperties(std::span<const std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

 protected:
  void LoadTail(std::span<const std::uint8_t> settings) override;
  std::vector<printer_properties::Choice> Choices() const override;
  bool TakeChoice(std::size_t index, int value) override;
  bool ParametersDiffer(std::span<const std::uint8_t> original) const override;
  void StoreTail(std::span<std::uint8_t> record) const override;

 private:
  int resolution_ = k720x360;
  int direction_ = 0;
  int dotSize_ = kMicro;
};

}  // namespace linden
