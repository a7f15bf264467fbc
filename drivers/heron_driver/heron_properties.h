#pragma once
// The settings dialog of heron_driver as plain logic: resolution, passes, overprinting,
// direction, dot size, density and carriage speed on top of the rules every plug-in's
// dialog shares. A calibration made with variable dots keeps printing with them, and one
// made with fixed dots never takes them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/properties/printer_properties.h"

namespace heron {

// "default", then "<n> passes" for each number of passes the resolution row offers.
std::vector<std::string> PassesList(int resolution);

class HeronProperties : public printer_properties::Model {
 public:
  enum ChoiceIndex : std::size_t {
    kResolutionChoice,
    kPassesChoice,
    kOverprintChoice,
    kDirectionChoice,
    kDotSizeChoice,
    kDensityChoice,
    kCarriageSpeedChoice,
  };

  HeronProperties(std::span<const std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

  // The passes value the record will hold (0 the resolution's default).
  int passes() const { return passes_; }

 protected:
  void LoadTail(std::span<const std::uint8_t> settings) override;
  std::vector<printer_properties::Choice> Choices() const override;
  bool TakeChoice(std::size_t index, int value) override;
  bool ParametersDiffer(std::span<const std::uint8_t> original) const override;
  void StoreTail(std::span<std::uint8_t> record) const override;

 private:
  // The passes the passes list shows selected: the value where the resolution offers it,
  // else "default".
  int ShownPasses() const;

  int resolution_ = 0;
  int passes_ = 0;
  int overprint_ = 0;
  int direction_ = 0;
  int dotSize_ = kLarge;
  int density_ = kStandard;
  int carriageSpeed_ = 0;
};

}  // namespace heron
