/*
 * Builds the sheets a calibration's density test and calibration chart would print. A printer
 * model is made from the offscreen printer file and the calibration's settings record. Each colour
 * record's channel values become ink amounts by position, then a stacked coverage at the model's
 * drop levels, and the model prints that. Paper records print with no ink.
 */
#include "tests/support/instruments/printed_sheets.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "calibration/conversion/level_tables.h"
#include "caltools/simulation/printed_sheet.h"
#include "caltools/simulation/stacked_coverage.h"
#include "tests/support/paths/test_paths.h"

namespace instrument_test {
namespace {

// The ink position that prints a channel: its dark ink, else its first head.
int PositionOfChannel(const InkChannel& channel) {
  // A channel with both tone inks and heads is printed by its first tone ink. A channel with
  // neither gives -1, which AmountsOf passes over.
  if (channel.toneInkCount > 0) return channel.toneInks[0];
  if (channel.headCount > 0) return channel.heads[0];
  return -1;
}

// The ink amounts per position that print a patch's channel values.
std::vector<std::uint8_t> AmountsOf(const KLT_CLASS& calibration, const PatchRecord& patch, std::size_t positions) {
  std::vector<std::uint8_t> amounts(positions);
  // The clamp means a negative count reads no channel, and a count above kPatchInkValues reads
  // only the first kPatchInkValues.
  const auto channels = static_cast<std::size_t>(std::clamp(calibration.channelCount, 0, static_cast<int>(kPatchInkValues)));
  for (std::size_t c = 0; c < channels; ++c) {
    const int position = PositionOfChannel(calibration.channels[c]);
    // A position outside the settings' ink list is dropped. Its amount stays zero, like every
    // position no channel prints.
    if (position >= 0 && static_cast<std::size_t>(position) < positions)
      amounts[static_cast<std::size_t>(position)] = patch.inkValue(c);
  }
  return amounts;
}

std::vector<std::uint8_t> InkIdsOf(const KLT_CLASS& calibration) {
  return simulation::InkIdsOfSettings(calibration.settingsHead);
}

// The patches of a grid, and the paper where the grid has it, in grid order.
simulation::Sheet PrintRecords(const KLT_CLASS& calibration, const std::vector<PatchRecord>& records) {
  const simulation::PrinterModel model = PrinterModelOf(calibration);
  // There is one amount slot per ink id of the settings record, the same positions the printer's
  // inks are chosen by.
  const std::size_t positions = InkIdsOf(calibration).size();
  simulation::Sheet sheet;
  for (const PatchRecord& record : records) {
    // Paper prints with empty coverage. A record of any other kind adds no patch, so only paper
    // and colour records set the sheet order.
    if (record.kind() == kPatchPaper) sheet.patches.push_back(model.Print({}));
    if (record.kind() == kPatchColour)
      sheet.patches.push_back(
          model.Print(simulation::StackedCoverage(AmountsOf(calibration, record, positions), model.DropLevels())));
  }
  return sheet;
}

}  // namespace

std::filesystem::path OffscreenPrinterFile() {
  return std::filesystem::path(TESSARO_SIMULATED_PRINTERS_DIR) / "offscreen-printer.txt";
}

simulation::PrinterModelParameters OffscreenPrinterOf(const KLT_CLASS& calibration,
                                                      const std::filesystem::path& printerFile) {
  platform::Result<simulation::PrinterModelParameters> printer =
      simulation::ReadPrinterWithInksOfSettings(printerFile, calibration.settingsHead);
  if (!printer) throw std::runtime_error(printer.error());
  return *std::move(printer);
}

simulation::PrinterModel PrinterModelOf(const KLT_CLASS& calibration, const std::filesystem::path& printerFile) {
  platform::Result<simulation::PrinterModel> model = simulation::PrinterModel::Make(
      OffscreenPrinterOf(calibration, printerFile), std::max(DropLevelCount(calibration.settingsHead), 1));
  if (!model) throw std::runtime_error(printerFile.filename().string() + ": " + model.error());
  return *std::move(model);
}

simulation::Sheet DensityTestSheet(const KLT_CLASS& calibration) {
  return PrintRecords(calibration, calibration.densityTest.records);
}

simulation::Sheet CalibrationPageSheet(const KLT_CLASS& calibration) {
  return PrintRecords(calibration, calibration.calibrationPage.records);
}

}  // namespace instrument_test
