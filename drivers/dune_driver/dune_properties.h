#pragma once
// The settings dialog of dune_driver as plain logic: the print mode and the dithering on
// top of the rules every plug-in's dialog shares, ten head lists whose order is kept in
// two parts of the record, the colour modes "Process", "Spot" and "Channels", and the
// model name alone as the caption. Each head list offers ten channels, those past the
// record's channel count as "Not used", so a head can be left without ink. The matrix
// limit and the dithering are the edited record's own: loading another calibration's
// settings changes only its print mode. For a new calibration the head lists start from
// the ink set the printer reports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/printer_address.h"
#include "drivers/properties/printer_properties.h"

namespace dune {

inline constexpr int kDialogHeads = 10;
inline constexpr std::string_view kInkSetUnreadableText = "Unable to read inkset from Status Port\n";

// The ink id of a printer's ink code: the same number for 0 to 31, except that codes 13
// and 31 stand for each other's ids; nothing for a code above 31.
std::optional<int> InkIdOfCode(std::uint8_t code);

class DuneProperties : public printer_properties::Model {
 public:
  enum ChoiceIndex : std::size_t { kPrintModeChoice, kDitheringChoice };

  DuneProperties(std::span<const std::uint8_t, kRecordLength> record, std::span<const CalibrationListEntry> list);

  // A new calibration's head lists take the inks of the printer's codes, head by head
  // (at most ten); a code without an ink id leaves its list as it was.
  void SelectPrinterInks(const std::vector<std::uint8_t>& codes);

 protected:
  void LoadTail(std::span<const std::uint8_t> settings) override;
  std::vector<printer_properties::Choice> Choices() const override;
  bool TakeChoice(std::size_t index, int value) override;
  bool ParametersDiffer(std::span<const std::uint8_t> original) const override;
  void StoreTail(std::span<std::uint8_t> record) const override;
  std::size_t HeadOrderOffset(int position) const override;
  int StoredHeadPositions() const override;
  std::string Caption(const std::string& model) const override;
  std::vector<std::string> ColourModes() const override;
  std::optional<int> ColourModeOf(std::int8_t stored) const override;
  std::int8_t StoredColourMode(int mode) const override;

 private:
  int printMode_ = 0;   // row of kPrintModes
  int matrixLimit_ = 0;
  int dithering_ = kMatrix;
};

// Asks the printer of `address` for its ink set: the ink codes, nothing when the printer
// gave no answer, or the error text when its status port cannot be reached.
struct PrinterInkSet {
  std::optional<std::vector<std::uint8_t>> codes;
  std::string error;  // set when the port could not be opened
};
PrinterInkSet ReadPrinterInkSet(const PrinterAddress& address);

}  // namespace dune
