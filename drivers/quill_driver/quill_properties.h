#pragma once
// The settings dialog of quill_driver as plain logic: resolution, passes, dot size,
// overprinting and direction on top of the rules every plug-in's dialog shares. Records
// of the plug-in's older layouts are converted as they are loaded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drivers/properties/printer_properties.h"
#include "drivers/quill_driver/quill_models.h"

namespace quill {

// The resolution choices: their texts, and what each stands for in the record.
enum Resolution : int { k360x360 = 0, k360x540 = 1, k360x720 = 2, k720x720 = 3 };
inline constexpr int kResolutionCount = 4;

// The passes entries of a resolution choice.
std::vector<std::string> PassesList(int resolution);

class QuillProperties : public printer_properties::Model {
 public:
  enum ChoiceIndex : std::size_t {
    kResolutionChoice,
    kPassesChoice,
    kDotSizeChoice,
    kOverprintingChoice,
    kDirectionChoice,
  };

  QuillProperties(std::span<const std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

 protected:
  void LoadTail(std::span<const std::uint8_t> settings) override;
  std::vector<printer_properties::Choice> Choices() const override;
  bool TakeChoice(std::size_t index, int value) override;
  bool ParametersDiffer(std::span<const std::uint8_t> original) const override;
  void StoreTail(std::span<std::uint8_t> record) const override;

 private:
  bool txModel_;
  int resolution_ = k360x360;
  int passesIndex_ = 0;
  int dotSize_ = 0;
  int overprinting_ = 0;
  int direction_ = 0;
};

}  // namespace quill
