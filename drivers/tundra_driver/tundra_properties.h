#pragma once
// The settings dialog of tundra_driver as plain logic: the print-mode lists by channel
// count and reported head count, dot size, overprinting, direction, high speed, white
// skipping, head selection and dithering, on top of the rules every plug-in's dialog
// shares. The head count is what the printer reported when the dialog opened (8 when it
// could not be asked).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drivers/properties/printer_properties.h"
#include "drivers/tundra_driver/tundra_models.h"

namespace tundra {

// The print modes offered for a channel count and a reported head count: list A for 4
// channels, B for 6 (and for 8 unless the printer has 4 heads), C for 8 channels on 4
// heads, none otherwise.
std::span<const std::string_view> PrintModeList(int channelCount, int headCount);

// The dpi and passes an entry such as "720x540-6p" stands for.
struct PrintMode {
  int horizontalDpi = 0;
  int verticalDpi = 0;
  int passes = 0;
};
PrintMode DecodePrintMode(std::string_view entry);

// The head-selection entries: their texts and masks.
struct HeadSelection {
  std::string_view text;
  std::uint8_t mask;
};
std::span<const HeadSelection> HeadSelections();

class TundraProperties : public printer_properties::Model {
 public:
  // The plug-in's controls, in View::choices order.
  enum ChoiceIndex : std::size_t {
    kPrintModeChoice,
    kDotSizeChoice,
    kOverprintingChoice,
    kDirectionChoice,
    kHighSpeedChoice,
    kWhiteSkippingChoice,
    kHeadSelectionChoice,
    kDitheringChoice,
  };

  TundraProperties(std::span<const std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list,
                   int headCount);

 protected:
  void LoadTail(std::span<const std::uint8_t> settings) override;
  std::vector<printer_properties::Choice> Choices() const override;
  bool TakeChoice(std::size_t index, int value) override;
  bool ParametersDiffer(std::span<const std::uint8_t> original) const override;
  void StoreTail(std::span<std::uint8_t> record) const override;

 private:
  std::span<const std::string_view> printModes() const { return PrintModeList(channelCount(), headCount_); }

  int headCount_;
  int printModeIndex_ = 0;
  int dotSize_ = 0;
  int overprinting_ = 0;
  int direction_ = 0;
  int highSpeed_ = 0;
  int whiteSkipping_ = 0;
  int headSelection_ = 0;  // position in HeadSelections()
  int dithering_ = 0;
};

}  // namespace tundra
