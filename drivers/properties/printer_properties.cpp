/*
 * Holds the shared state of a printer-properties dialog and turns it into a View. The constructor
 * copies the host's record and the calibration list. LoadSettings, used for the host's record, a
 * chosen calibration or a reload, fills the common fields, the head order and the ink ids, then
 * hands the tail to the derived class. The operator's actions change only this copied state;
 * Accept writes it back into record_, base fields after the plug-in's tail. chosen() looks up
 * chosenText_ in list_ on each call, so every method sees the current choice.
 */
#include "drivers/properties/printer_properties.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace printer_properties {
namespace {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  // strncasecmp compares exactly the shared length, and the size check first makes a prefix never
  // count as equal.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const int order = ::strncasecmp(a.data(), b.data(), std::min(a.size(), b.size()));
  // When one name is a prefix of the other, ignoring case, the shorter sorts first: "abc" before
  // "ABCD".
  return order != 0 ? order < 0 : a.size() < b.size();
}

std::int32_t Int32At(std::span<const std::uint8_t> settings, std::size_t offset) {
  // A record too short for the four bytes reads 0.
  if (offset + 4 > settings.size()) return 0;
  return platform::loadLE<std::int32_t>(settings, offset);
}

// The drop-down list of calibrations is sorted; the chosen one stays chosen.
ComboItems Sorted(ComboItems items) {
  // The selected name is remembered before sorting and found again afterwards. stable_sort keeps
  // names that differ only in case in their input order.
  const std::string selected = items.selected >= 0 ? items.names[static_cast<std::size_t>(items.selected)] : "";
  const bool hadSelection = items.selected >= 0;
  std::stable_sort(items.names.begin(), items.names.end(), LessIgnoringCase);
  if (hadSelection)
    items.selected = static_cast<int>(std::find(items.names.begin(), items.names.end(), selected) - items.names.begin());
  return items;
}

}  // namespace

Model::Model(std::span<const std::uint8_t> record, std::span<const CalibrationListEntry> list,
             const PrinterListEntry* models, std::size_t headOrderOffset, int headPositions)
    : record_(record.begin(), record.end()),
      list_(list.begin(), list.end()),
      models_(models),
      headOrderOffset_(headOrderOffset),
      headPositions_(std::clamp(headPositions, 0, kMaxHeadPositions)),
      channelCount_(std::clamp<int>(static_cast<std::int8_t>(ByteAt(record, devmode::kChannelCountOffset)), 0,
                                    headPositions_)),
      modelName_(platform::loadFixedText(record, devmode::kModelNameOffset,
                                         std::min(devmode::kModelNameWidth, record.size()))) {
  // New-calibration inks start at the ink list's default selection.
  newInks_.fill(InkComboItems().selected);
}

void Model::LoadHostRecord() {
  const std::vector<std::uint8_t> host = record_;
  LoadSettings(host);
  // The loaded calibration name becomes the choice's text, so chosen() finds the calibration that
  // the host's record names.
  chosenText_ = name_;
}

std::uint8_t Model::ByteAt(std::span<const std::uint8_t> settings, std::size_t offset) {
  return offset < settings.size() ? settings[offset] : 0;
}

bool Model::newCalibration() const { return (flags_ & devmode::kFlagNewCalibration) != 0; }

const CalibrationListEntry* Model::chosen() const { return FindCalibrationByText(chosenText_, list_); }

void Model::LoadSettings(std::span<const std::uint8_t> settings) {
  calibrationVersion_ = Int32At(settings, devmode::kCalibrationVersionOffset);
  flags_ = Int32At(settings, devmode::kFlagsOffset);
  const auto storedMode = static_cast<std::int8_t>(ByteAt(settings, devmode::kCalibrationModeOffset));
  // A byte that maps to no mode keeps the mode shown before.
  if (const std::optional<int> mode = ColourModeOf(storedMode)) colourMode_ = *mode;
  // A record too short for the whole name field keeps the previous name. A longer name is cut at a
  // character boundary to the maximum length.
  if (settings.size() >= devmode::kCalibrationNameOffset + devmode::kCalibrationNameWidth)
    name_ = std::string(platform::cutAtCharBoundary(
        platform::loadFixedText(settings, devmode::kCalibrationNameOffset, devmode::kCalibrationNameWidth),
        devmode::kMaxCalibrationNameLength));
  // Positions the record does not hold keep their own number, so the order stays a
  // permutation that a choice in a head list can swap within.
  const int stored = std::clamp(StoredHeadPositions(), 0, kMaxHeadPositions);
  // With 4 stored positions, positions 0 to 3 read their bytes and 4 to 15 hold 4 to 15.
  for (int i = 0; i < kMaxHeadPositions; ++i)
    headOrder_[static_cast<std::size_t>(i)] =
        i < stored ? ByteAt(settings, HeadOrderOffset(i)) : static_cast<std::uint8_t>(i);
  // The inks of the loaded settings go straight into the edited record.
  constexpr std::size_t kLoadedInkIds = 16;
  // All 16 ids are copied whatever the channel count; bytes past a short record become 0.
  for (std::size_t i = 0; i < kLoadedInkIds; ++i)
    record_[devmode::kInkIdsOffset + i] = ByteAt(settings, devmode::kInkIdsOffset + i);
  // Last, after the common fields, so the derived class can use newCalibration().
  LoadTail(settings);
}

int Model::listedChannels() const { return offerUnusedChannels_ ? headPositions_ : channelCount_; }

std::vector<std::string> Model::ChannelNames() const {
  std::vector<std::string> names;
  const CalibrationListEntry* calibration = chosen();
  for (int i = 0; i < listedChannels(); ++i) {
    // With 4 channels and unused channels offered on 8 positions, items 4 to 7 read "Not used".
    // Spot mode names channels "Color 1" onwards; otherwise they are the chosen calibration's head
    // names, or empty when none is chosen.
    if (i >= channelCount_) names.emplace_back(kUnusedChannelText);
    else if (colourMode_ == kSpotColours) names.push_back("Color " + std::to_string(i + 1));
    else names.push_back(calibration != nullptr ? calibration->headNames[static_cast<std::size_t>(i)] : "");
  }
  return names;
}

bool Model::NameAvailable(std::string_view name) const {
  // Listed entries too short to hold the head are skipped. The comparison ignores case, so "Cyan"
  // clashes with "CYAN".
  return std::none_of(list_.begin(), list_.end(), [name](const CalibrationListEntry& entry) {
    return entry.settings.size() >= devmode::kHeadLength &&
           SameTextIgnoringCase(ConstDevmodeView(std::span<const std::uint8_t>(entry.settings)).calibrationName(), name);
  });
}

View Model::view() const {
  View shown;
  shown.caption = Caption(modelName_);
  shown.colourModes = ColourModes();
  shown.newCalibration = newCalibration();
  shown.name = name_;
  shown.colourMode = colourMode_;
  shown.choices = Choices();
  for (int i = 0; i < kMaxHeadPositions; ++i) {
    shown.headEnabled[static_cast<std::size_t>(i)] = i < listedChannels();
    // Positions past the channel count stay visible (disabled) unless the plug-in hid unused
    // heads.
    shown.headVisible[static_cast<std::size_t>(i)] = i < headPositions_ && (!hideUnusedHeads_ || i < channelCount_);
  }
  // A new calibration shows the ink list in every head list, no calibration list, and allows OK
  // only for a non-empty name that no listed calibration uses.
  if (shown.newCalibration) {
    const ComboItems inks = InkComboItems();
    for (int i = 0; i < headPositions_; ++i)
      shown.heads[static_cast<std::size_t>(i)] = {inks.names, newInks_[static_cast<std::size_t>(i)]};
    shown.okEnabled = !name_.empty() && NameAvailable(name_);
    return shown;
  }
  // CalibrationComboItems receives chosenText_ so the current choice is selected before sorting.
  shown.calibrations = Sorted(CalibrationComboItems(list_, models_, chosenText_, 0, 0, channelCount_, false));
  const bool calibrationChosen = chosen() != nullptr;
  const std::vector<std::string> names = ChannelNames();
  for (int i = 0; i < kMaxHeadPositions; ++i) {
    const auto p = static_cast<std::size_t>(i);
    if (i < listedChannels()) {
      // A stored channel that no list item names leaves the list without a choice.
      const int channel = headOrder_[p];
      // An order entry at or past the number of names, e.g. channel 5 with 4 names, shows no
      // selection.
      shown.heads[p] = {names, channel < static_cast<int>(names.size()) ? channel : -1};
    }
    // Head lists stay disabled until a calibration is chosen.
    shown.headEnabled[p] = calibrationChosen && i < listedChannels();
  }
  shown.okEnabled = calibrationChosen;
  return shown;
}

void Model::ChooseCalibration(std::string_view text) {
  chosenText_ = std::string(text);
  // Text that matches no calibration still replaces chosenText_. chosen() is then null, so OK is
  // disabled and the loaded settings stay.
  if (const CalibrationListEntry* calibration = chosen()) LoadSettings(calibration->settings);
}

void Model::SetColourMode(int mode) {
  colourMode_ = std::clamp(mode, 0, static_cast<int>(ColourModes().size()) - 1);
}

std::size_t Model::HeadOrderOffset(int position) const { return headOrderOffset_ + static_cast<std::size_t>(position); }

int Model::StoredHeadPositions() const { return channelCount_; }

std::string Model::Caption(const std::string& model) const { return model + " Printer Properties"; }

std::vector<std::string> Model::ColourModes() const { return {std::begin(kColourModes), std::end(kColourModes)}; }

// Negative bytes give Spot and every other byte gives Process, so the default never returns no
// mode.
std::optional<int> Model::ColourModeOf(std::int8_t stored) const { return stored < 0 ? kSpotColours : kProcessColours; }

std::int8_t Model::StoredColourMode(int mode) const {
  return mode == kSpotColours ? devmode::kModeSpotColours : devmode::kModeNormal;
}

void Model::SetChoice(std::size_t index, int value) {
  // The flag is recomputed after every accepted change, so returning a control to its original
  // value clears it again.
  if (!TakeChoice(index, value) || newCalibration()) return;
  const CalibrationListEntry* calibration = chosen();
  if (calibration == nullptr) return;
  if (ParametersDiffer(calibration->initialSettings)) flags_ |= devmode::kFlagParametersChanged;
  else flags_ &= ~devmode::kFlagParametersChanged;
}

void Model::ChooseHead(int position, int item) {
  if (position < 0 || position >= headPositions_ || item < 0) return;
  const auto p = static_cast<std::size_t>(position);
  if (newCalibration()) {
    newInks_[p] = item;
    return;
  }
  // Items past the listed channels are ignored.
  if (item >= listedChannels()) return;
  const auto channel = static_cast<std::uint8_t>(item);
  // The position that printed the chosen channel takes this position's old channel.
  for (std::size_t q = 0; q < static_cast<std::size_t>(headPositions_); ++q) {
    if (q != p && headOrder_[q] == channel) {
      headOrder_[q] = headOrder_[p];
      break;
    }
  }
  headOrder_[p] = channel;
}

NameEdit Model::EditName(std::string_view text) {
  NameEdit edit;
  edit.shown = std::string(platform::cutAtCharBoundary(text, devmode::kMaxCalibrationNameLength));
  // tooLong is set only when the cut removed bytes. name_ takes the cut text in both cases.
  edit.tooLong = edit.shown.size() < text.size();
  name_ = edit.shown;
  return edit;
}

void Model::ReloadOriginalSettings() {
  const CalibrationListEntry* calibration = chosen();
  if (calibration == nullptr) return;
  // The index comes from the pointer's distance into list_, so the dialog's own copy is changed
  // and not a temporary.
  CalibrationListEntry& entry = list_[static_cast<std::size_t>(calibration - list_.data())];
  entry.settings = entry.initialSettings;
  LoadSettings(entry.settings);
}

bool Model::Accept(MessageTarget& owner) {
  // The same test that enables the OK button gates writing.
  if (!view().okEnabled) return false;
  const DevmodeView head(record_);
  if (newCalibration()) {
    std::vector<std::uint8_t> inks(static_cast<std::size_t>(listedChannels()));
    for (std::size_t i = 0; i < inks.size(); ++i) inks[i] = static_cast<std::uint8_t>(newInks_[i]);
    // A zero from CheckInkSelection refuses OK and leaves record_ unchanged.
    if (CheckInkSelection(owner, inks) == 0) return false;
    for (std::size_t i = 0; i < inks.size(); ++i) head.setInkId(i, inks[i]);
  }
  head.setCalibrationVersion(calibrationVersion_);
  head.setFlags(flags_);
  // The base fields written after this line win over any the plug-in's tail also wrote.
  StoreTail(record_);
  head.setCalibrationMode(StoredColourMode(colourMode_));
  // Bytes are written for every head position, though a later load reads only StoredHeadPositions
  // of them.
  for (int i = 0; i < headPositions_; ++i) record_[HeadOrderOffset(i)] = headOrder_[static_cast<std::size_t>(i)];
  head.setCalibrationName(name_);
  return true;
}

}  // namespace printer_properties
