#include "tests/support/instruments/printed_sheets.h"

#include <algorithm>
#include <span>
#include <vector>

#include "caltools/simulation/printed_sheet.h"

namespace instrument_test {
namespace {

// The ink position that prints a channel: its dark ink, else its first head.
int PositionOfChannel(const InkChannel& channel) {
  if (channel.toneInkCount > 0) return channel.toneInks[0];
  if (channel.headCount > 0) return channel.heads[0];
  return -1;
}

// The ink amounts per position that print a patch's channel values.
std::vector<std::uint8_t> AmountsOf(const KLT_CLASS& calibration, const PatchRecord& patch, std::size_t positions) {
  std::vector<std::uint8_t> amounts(positions);
  const auto channels = static_cast<std::size_t>(std::clamp(calibration.channelCount, 0, static_cast<int>(kPatchInkValues)));
  for (std::size_t c = 0; c < channels; ++c) {
    const int position = PositionOfChannel(calibration.channels[c]);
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
  const simulation::PrintingModel model = PrintingModelOf(calibration);
  const std::size_t positions = InkIdsOf(calibration).size();
  simulation::Sheet sheet;
  for (const PatchRecord& record : records) {
    if (record.kind() == kPatchPaper) sheet.patches.push_back(model.Paper());
    if (record.kind() == kPatchColour) sheet.patches.push_back(model.Print(AmountsOf(calibration, record, positions)));
  }
  return sheet;
}

}  // namespace

simulation::PrintingModel PrintingModelOf(const KLT_CLASS& calibration) {
  return simulation::PrintingModel(InkIdsOf(calibration));
}

simulation::Sheet DensityTestSheet(const KLT_CLASS& calibration) {
  return PrintRecords(calibration, calibration.densityTest.records);
}

simulation::Sheet CalibrationPageSheet(const KLT_CLASS& calibration) {
  return PrintRecords(calibration, calibration.calibrationPage.records);
}

}  // namespace instrument_test
