/*
 * Holds the heron-specific dialog settings as small integers beside the rules the Model base
 * shares. LoadTail reads them from a settings record, clamping every byte into its list; Choices
 * shows them as seven lists in ChoiceIndex order; TakeChoice applies one edit and then the
 * calibration rules; ParametersDiffer tells whether the colour-relevant ones left the original
 * record; StoreTail writes them back. The passes list is not the passes value: list entry 0 is
 * "default" and entry i is the i-th count the resolution row offers.
 */
#include "drivers/heron_driver/heron_properties.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "drivers/heron_driver/rtl_commands.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace heron {
namespace {

using printer_properties::Choice;

// Each choice's value is its index in these arrays, and StoreTail writes that index into the
// record.
constexpr std::array<std::string_view, kOverprintCount> kOverprints{"1 ink layer", "2 ink layers", "3 ink layers"};
constexpr std::array<std::string_view, 2> kDirections{"Unidirection", "Bidirection"};
constexpr std::array<std::string_view, kDotSizeCount> kDotSizes{"Large", "Medium", "Small", "Variable"};
constexpr std::array<std::string_view, kDensityCount> kDensities{"Standard", "High", "Low", "Ultra Low"};
// Index i stands for 1000 - 100 * i, the speed ScanSpeed starts its search from: index 3 is "700".
constexpr std::array<std::string_view, kCarriageSpeedCount> kCarriageSpeeds{"1000", "900", "800", "700",
                                                                             "600",  "500", "400", "300"};

// The numbers of passes a resolution row offers, in list order.
std::vector<int> OfferedPasses(int resolution) {
  // PassesValue gives 0 for a count the row lacks, so only counts the row prints are kept, in
  // rising order.
  std::vector<int> offered;
  for (int passes = 1; passes <= kMaxPasses; ++passes)
    if (PassesValue(resolution, passes) != 0) offered.push_back(passes);
  return offered;
}

template <std::size_t N>
std::vector<std::string> Items(const std::array<std::string_view, N>& texts) {
  return {texts.begin(), texts.end()};
}

}  // namespace

// Entry i (i >= 1) names OfferedPasses(resolution)[i - 1]; if the row offered 1, 2 and 4 the list
// would be "default", "1 passes", "2 passes", "4 passes".
std::vector<std::string> PassesList(int resolution) {
  std::vector<std::string> items{"default"};
  for (int passes : OfferedPasses(resolution)) items.push_back(std::to_string(passes) + " passes");
  return items;
}

HeronProperties::HeronProperties(std::span<const std::uint8_t, kRecordLength> record,
                                 std::span<const CalibrationListEntry> list)
    : Model(record, list, kModelTable, field::kHeadOrder, kHeadPositions) {
  hideUnusedHeads();
  LoadHostRecord();
}

void HeronProperties::LoadTail(std::span<const std::uint8_t> settings) {
  // A stored byte past a list's end takes its last item; passes are only capped at kMaxPasses, so
  // a count the resolution lacks is kept here and ShownPasses shows it as "default".
  resolution_ = std::min<int>(ByteAt(settings, field::kResolution), kResolutionCount - 1);
  passes_ = std::min<int>(ByteAt(settings, field::kPasses), kMaxPasses);
  overprint_ = std::min<int>(ByteAt(settings, field::kOverprint), kOverprintCount - 1);
  // Any nonzero byte means bidirectional.
  direction_ = ByteAt(settings, field::kDirection) != 0 ? 1 : 0;
  dotSize_ = std::min<int>(ByteAt(settings, field::kDotSize), kDotSizeCount - 1);
  density_ = std::min<int>(ByteAt(settings, field::kDensity), kDensityCount - 1);
  carriageSpeed_ = std::min<int>(ByteAt(settings, field::kCarriageSpeed), kCarriageSpeedCount - 1);
}

// 0 stands for the resolution's own default, list entry 0.
int HeronProperties::ShownPasses() const { return PassesValue(resolution_, passes_) != 0 ? passes_ : 0; }

std::vector<Choice> HeronProperties::Choices() const {
  std::vector<Choice> choices;
  // Seven choices, pushed in ChoiceIndex order, so TakeChoice's index names the same list the
  // dialog shows.
  choices.reserve(7);
  std::vector<std::string> resolutions;
  for (const ResolutionRow& row : kResolutions) resolutions.emplace_back(row.text);
  choices.push_back({"Resolution", std::move(resolutions), resolution_});
  const std::vector<int> offered = OfferedPasses(resolution_);
  // The selected entry is the count's position among the offered ones plus 1, past "default"; with
  // offered 1, 2, 4 and passes 4 it is 3, and 0 when passes is 0 or not offered.
  const auto shown = std::find(offered.begin(), offered.end(), ShownPasses());
  choices.push_back({"Passes", PassesList(resolution_),
                     shown == offered.end() ? 0 : static_cast<int>(shown - offered.begin()) + 1});
  choices.push_back({"Overprinting", Items(kOverprints), overprint_});
  choices.push_back({"Direction", Items(kDirections), direction_});
  Choice dotSize{"Dot size", Items(kDotSizes), dotSize_};
  // Under the new calibration rules the dot size is locked at the finest resolution, where
  // TakeChoice forces small drops; otherwise it is locked while it is variable.
  dotSize.enabled = newCalibration() ? resolution_ != kFinestResolution : dotSize_ != kVariable;
  choices.push_back(std::move(dotSize));
  choices.push_back({"Density", Items(kDensities), density_});
  choices.push_back({"Carriage speed", Items(kCarriageSpeeds), carriageSpeed_});
  return choices;
}

bool HeronProperties::TakeChoice(std::size_t index, int value) {
  // Kept so the calibration rules below can undo a resolution or dot-size change the chosen
  // calibration does not allow.
  const int shownResolution = resolution_;
  const int shownDotSize = dotSize_;
  // Every change takes the passes the list shows; a value the resolution does not offer
  // thus lasts only until the next change.
  passes_ = ShownPasses();
  switch (index) {
    case kResolutionChoice: resolution_ = std::clamp(value, 0, kResolutionCount - 1); break;
    case kPassesChoice: {
      const std::vector<int> offered = OfferedPasses(resolution_);
      // The value is a list entry, mapped back to a count; entry 0 or one past the list gives 0,
      // the default.
      passes_ = value >= 1 && value <= static_cast<int>(offered.size()) ? offered[static_cast<std::size_t>(value - 1)] : 0;
      break;
    }
    case kOverprintChoice: overprint_ = std::clamp(value, 0, kOverprintCount - 1); break;
    case kDirectionChoice: direction_ = value != 0 ? 1 : 0; break;
    case kDotSizeChoice: dotSize_ = std::clamp(value, 0, kDotSizeCount - 1); break;
    case kDensityChoice: density_ = std::clamp(value, 0, kDensityCount - 1); break;
    case kCarriageSpeedChoice: carriageSpeed_ = std::clamp(value, 0, kCarriageSpeedCount - 1); break;
    default: return false;
  }
  if (newCalibration()) {
    // The finest resolution prints small drops only.
    if (resolution_ == kFinestResolution) dotSize_ = kSmall;
    return true;
  }
  // Old calibration rules apply only when a calibration is chosen; without one every change
  // stands.
  if (const CalibrationListEntry* calibration = chosen()) {
    // A calibration keeps the kind of drops it was made with.
    const bool originalVariable = ByteAt(calibration->initialSettings, field::kDotSize) == kVariable;
    // A variable-dot calibration refuses the finest resolution, and a fixed-dot one refuses
    // variable dots; each restores the value shown before this change.
    if (resolution_ == kFinestResolution && originalVariable) resolution_ = shownResolution;
    if (dotSize_ == kVariable && !originalVariable) dotSize_ = shownDotSize;
    // Runs after the restores, so a variable-dot calibration ends with variable dots whatever was
    // chosen.
    if (originalVariable) dotSize_ = kVariable;
  }
  return true;
}

// Compared with the record's raw bytes, so a byte that LoadTail clamped counts as a change.
bool HeronProperties::ParametersDiffer(std::span<const std::uint8_t> original) const {
  // Direction and carriage speed do not change the colours.
  return resolution_ != ByteAt(original, field::kResolution) || passes_ != ByteAt(original, field::kPasses) ||
         overprint_ != ByteAt(original, field::kOverprint) || dotSize_ != ByteAt(original, field::kDotSize) ||
         density_ != ByteAt(original, field::kDensity);
}

void HeronProperties::StoreTail(std::span<std::uint8_t> record) const {
  record[devmode::kSubTypeOffset] = 3;
  // Variable dots are marked 3 in the device record, any fixed size 1.
  record[devmode::kDotSettingOffset] = dotSize_ == kVariable ? 3 : 1;
  record[field::kDirection] = static_cast<std::uint8_t>(direction_);
  record[field::kResolution] = static_cast<std::uint8_t>(resolution_);
  record[field::kPasses] = static_cast<std::uint8_t>(passes_);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize_);
  record[field::kOverprint] = static_cast<std::uint8_t>(overprint_);
  record[field::kDensity] = static_cast<std::uint8_t>(density_);
  record[field::kCarriageSpeed] = static_cast<std::uint8_t>(carriageSpeed_);
  // resolution_ is kept inside kResolutions by LoadTail and TakeChoice, so this index is in range;
  // the row's scan and feed become the record's little-endian 16-bit resolutions.
  const ResolutionRow& row = kResolutions[static_cast<std::size_t>(resolution_)];
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(row.scan));
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(row.feed));
}

}  // namespace heron
