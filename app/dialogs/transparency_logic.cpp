/*
 * Converts between a calibration's stored transparent ink rule and the dialog's editable state.
 * The constructor reads the ink limit as percent text, the mixing mode, and for each shown channel
 * whether a link names it, along with its eight curve heights. Those heights are sampled from a
 * 256-entry table for older versions and read as eight points for newer ones. AddCurves puts the
 * heights into a curve model as reference and edited pairs. Ok reads the edited pairs back, packs
 * the ticked channels into consecutive link slots, runs the calibration's save step and rolls back
 * the rule and layer flags if that step fails.
 */
#include "app/dialogs/transparency_logic.h"

#include <algorithm>
#include <cmath>

#include "calibration/object/klt_class.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"
#include "foundation/maths/curve_fitting.h"
#include "platform/text_numbers.h"

namespace {

// Upper bound of the accepted percent, matching kConcentrationRangeText.
constexpr int kMaxPercent = 300;
// Text longer than nine characters is refused without parsing.
constexpr std::size_t kMaxConcentrationLength = 9;
// Entries per link curve in the table format of older calibrations.
constexpr int kTableSize = 256;

// The curves' eight x positions, k x 255 / 7.
std::array<float, TransparencyLogic::kCurvePoints> CurveX() {
  std::array<float, TransparencyLogic::kCurvePoints> x{};
  // For example, k = 1 gives about 36.43 and k = 7 gives 255.
  for (int k = 0; k < TransparencyLogic::kCurvePoints; ++k) x[static_cast<std::size_t>(k)] = k * 255.0f / 7;
  return x;
}

// Where a 256-entry link table is read for the eight points.
int TableIndex(int k) { return k * 255 / 7; }

// Adding 0.5 before truncation rounds to nearest; out-of-range values clamp, so 254.6 becomes 255
// and -3 becomes 0.
std::uint8_t RoundedByte(float value) { return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

// The stored link that names this channel, if any.
const TransparentLink* LinkOf(const TransparentRule& rule, int channel) {
  // A stored count above kMaxTransparentLinks reads only the array's slots; if two links name the
  // same channel, the first one wins.
  const int count = std::min<int>(rule.linkCount, kMaxTransparentLinks);
  for (int link = 0; link < count; ++link)
    if (rule.links[static_cast<std::size_t>(link)].channel == channel) return &rule.links[static_cast<std::size_t>(link)];
  return nullptr;
}

}  // namespace

TransparencyLogic::TransparencyLogic(KLT_CLASS& calibration, bool editable)
    : calibration_(calibration), editable_(editable || calibration.version > kTableCurveVersion) {
  const TransparentRule& rule = calibration.transparent;
  // A zero limit falls back to kDefaultInkLimit. The percent rounds limit × 100 / 255: 255 gives
  // "100" and 128 gives "50".
  const std::int32_t limit = rule.inkLimit == 0 ? TransparentRule::kDefaultInkLimit : rule.inkLimit;
  concentrationText_ = std::to_string(static_cast<int>(limit * 100.0 / 255 + 0.5));
  mixingMode_ = rule.mixingMode;
  // A negative count shows no channels; a count above eight shows eight.
  shownChannels_ = std::clamp(calibration.channelCount, 0, kChannels);

  const bool pointCurves = calibration.version > kTableCurveVersion;
  for (int channel = 0; channel < shownChannels_; ++channel) {
    const auto index = static_cast<std::size_t>(channel);
    const InkChannel& ink = calibration.channels[index];
    // A curve belongs to the channel its link names, whatever the order of the links.
    const TransparentLink* link = ink.inTransparentLayer != 0 && ink.transparent == 0 ? LinkOf(rule, channel) : nullptr;
    // A channel starts ticked only when it is in the transparent layer, is not the transparent ink
    // itself, and a stored link names it.
    linked_[index] = link != nullptr;
    for (int k = 0; k < kCurvePoints; ++k) {
      const auto point = static_cast<std::size_t>(k);
      // An unlinked channel gets a falling line from 255 at x = 0 to 0 at x = 255. Table curves
      // are read at k × 255 / 7 truncated, which gives entries 0, 36, 72, 109, 145, 182, 218 and
      // 255.
      if (link == nullptr)
        curves_[index][point] = (7 - k) * 255.0f / 7;
      else
        curves_[index][point] = link->curve[pointCurves ? point : static_cast<std::size_t>(TableIndex(k))];
    }
  }
}

std::string TransparencyLogic::LinkText(int channel) const {
  return "Link to " + calibration_.channels.at(static_cast<std::size_t>(channel)).name;
}

bool TransparencyLogic::LinkCheckable(int channel) const {
  return editable_ && calibration_.channels.at(static_cast<std::size_t>(channel)).transparent == 0;
}

void TransparencyLogic::AddCurves(CurveModel& curves) const {
  // Only curves carrying kSecondSet are displayed.
  curves.SetDisplayMask(curve_flags::kSecondSet);
  const std::array<float, kCurvePoints> x = CurveX();
  // Only the second curve of each pair gets markers and, when editable, the editable flag, so the
  // reference stays as loaded beside the one being dragged.
  const std::uint32_t edited =
      curve_flags::kMarkers | curve_flags::kSecondSet | curve_flags::kStraight | (editable_ ? curve_flags::kEditable : 0);
  for (int channel = 0; channel < shownChannels_; ++channel) {
    const auto& y = curves_[static_cast<std::size_t>(channel)];
    // Both curves of a pair start from the same heights; the slot order 2i then 2i + 1 is what
    // ShowCurve and Ok rely on.
    curves.AddCurve(kCurvePoints, x, y, kReferenceColour, curve_flags::kSecondSet | curve_flags::kStraight);
    curves.AddCurve(kCurvePoints, x, y, kEditedColour, edited);
  }
}

void TransparencyLogic::ShowCurve(CurveModel& curves, int channel) {
  // Clearing first leaves only the chosen channel's pair selected.
  curves.ClearSelection();
  curves.SelectCurve(2 * channel, true);
  curves.SelectCurve(2 * channel + 1, true);
}

platform::Status TransparencyLogic::Ok(std::string_view concentration, const CurveModel& curves) {
  // Checked before anything changes, so a refusal leaves the calibration as it was.
  const std::optional<std::int64_t> percent =
      concentration.size() <= kMaxConcentrationLength ? platform::parseInteger(concentration) : std::nullopt;
  // Empty, non-numeric, negative or above-300 input returns the range text before the calibration
  // is touched.
  if (!percent || *percent < 0 || *percent > kMaxPercent) return platform::Error{std::string(kConcentrationRangeText)};

  // Snapshot for rollback; layer flags are taken only for shown channels, the only ones this
  // method changes.
  const TransparentRule before = calibration_.transparent;
  std::array<std::uint8_t, kChannels> flagsBefore{};
  for (int channel = 0; channel < shownChannels_; ++channel)
    flagsBefore[static_cast<std::size_t>(channel)] = calibration_.channels[static_cast<std::size_t>(channel)].inTransparentLayer;

  TransparentRule& rule = calibration_.transparent;
  const bool pointCurves = calibration_.version > kTableCurveVersion;
  const std::array<float, kCurvePoints> x = CurveX();
  int links = 0;
  // Ticked channels fill slots 0, 1, 2 and so on in channel order; once every slot is used the
  // loop stops, and the remaining channels keep their previous layer flag.
  for (int channel = 0; channel < shownChannels_ && links < kMaxTransparentLinks; ++channel) {
    const auto index = static_cast<std::size_t>(channel);
    // The channel's flag follows its box, so the settings read back as they were left.
    calibration_.channels[index].inTransparentLayer = linked_[index] ? 1 : 0;
    if (!linked_[index]) continue;
    TransparentLink& link = rule.links[static_cast<std::size_t>(links++)];
    link.channel = static_cast<std::uint8_t>(channel);
    const CurveRecord& edited = curves.curve(2 * channel + 1);
    // With fewer than eight points the slot keeps its previous curve bytes, but the link still
    // counts.
    if (edited.count < kCurvePoints) continue;
    if (pointCurves) {
      for (int k = 0; k < kCurvePoints; ++k)
        link.curve[static_cast<std::size_t>(k)] = RoundedByte(edited.y[static_cast<std::size_t>(k)]);
    } else {
      // The table format needs 256 values, so FillCurveTable expands the eight points over the x
      // positions before each entry is rounded.
      std::array<float, kTableSize> table{};
      FillCurveTable(kCurvePoints, std::span(edited.y).first(kCurvePoints), x, kTableSize, table);
      for (int entry = 0; entry < kTableSize; ++entry)
        link.curve[static_cast<std::size_t>(entry)] = RoundedByte(table[static_cast<std::size_t>(entry)]);
    }
  }
  // Links no longer in use are cleared, so the saved file holds no stale curves.
  for (int unused = links; unused < kMaxTransparentLinks; ++unused) rule.links[static_cast<std::size_t>(unused)] = {};
  // The percent maps to 0..255 with truncation: 100 gives 255, 50 gives 127 and 300 gives 765.
  rule.inkLimit = static_cast<std::int32_t>(*percent * 255 / 100);
  rule.mixingMode = static_cast<std::uint8_t>(mixingMode_);
  rule.linkCount = static_cast<std::uint8_t>(links);

  // Clearing first means any reason read after a failure belongs to this step.
  ClearCalibrationError();
  // Any result below kStepDone counts as a failed save.
  if (calibration_.RunStep(1, 0) < kStepDone) {
    const std::string why = GetCalibrationError();
    calibration_.transparent = before;
    for (int channel = 0; channel < shownChannels_; ++channel)
      calibration_.channels[static_cast<std::size_t>(channel)].inTransparentLayer =
          flagsBefore[static_cast<std::size_t>(channel)];
    // With no reason the text ends with a full stop; otherwise the reason follows a colon.
    return platform::Error{"The transparent ink settings could not be saved" + (why.empty() ? "." : ": " + why)};
  }
  // An empty Status means success.
  return {};
}
