#pragma once
// The rules every plug-in's printer-properties dialog shares. The dialog edits a copy of
// a settings record and binds it to a calibration of the list the workstation passes:
// with flags bit 2 set it defines a new calibration instead (a name no listed calibration
// uses, and one ink per channel); otherwise it offers the listed calibrations of the
// plug-in's model groups and the record's channel count, loads the chosen one's settings,
// and marks the record (flags bit 3) when the print parameters differ from that
// calibration's original settings. The head lists say which channel each head position
// prints; choosing a channel swaps it with the position that printed it, so the order
// stays a permutation.
//
// A plug-in derives its own model for its settings tail and its controls; the dialog
// widget only shows `View()` and forwards the operator's choices.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/inks/ink_set_helpers.h"
#include "foundation/records/calibration_list_entry.h"
#include "foundation/records/printer_list.h"

namespace printer_properties {

// Head lists a dialog shows unless its plug-in asks for more, and the most it can show.
inline constexpr int kHeadPositions = 8;
inline constexpr int kMaxHeadPositions = 16;
inline constexpr std::string_view kNameTooLongText = "Calibration name too long!";
// The label of a channel past the record's channel count, where a dialog offers one.
inline constexpr std::string_view kUnusedChannelText = "Not used";
inline constexpr std::string_view kColourModes[] = {"Process", "Spot"};
inline constexpr int kProcessColours = 0;
inline constexpr int kSpotColours = 1;

// One of the plug-in's own controls: a drop-down list, or a check box when it has no items
// (selected 0 or 1).
struct Choice {
  std::string label;
  std::vector<std::string> items;
  int selected = -1;
  bool enabled = true;
};

// What the dialog shows.
struct View {
  std::string caption;
  bool newCalibration = false;  // the name edit in place of the calibration choice
  ComboItems calibrations;      // sorted, as the drop-down list shows them
  std::string name;
  int colourMode = kProcessColours;
  std::vector<std::string> colourModes;
  std::array<ComboItems, kMaxHeadPositions> heads;
  std::array<bool, kMaxHeadPositions> headEnabled{};
  std::array<bool, kMaxHeadPositions> headVisible{};
  std::vector<Choice> choices;
  bool okEnabled = false;
};

// The name edit after the operator typed: the text to show (cut to 40 bytes when it was
// longer, and then `tooLong` asks for kNameTooLongText).
struct NameEdit {
  std::string shown;
  bool tooLong = false;
};

class Model {
 public:
  virtual ~Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  View view() const;

  // The text of the calibration choice: that calibration's settings are loaded.
  void ChooseCalibration(std::string_view text);
  void SetColourMode(int mode);
  // The plug-in's control `index` of View::choices took `value`.
  void SetChoice(std::size_t index, int value);
  // Head list `position` selected item `item` (a channel, or an ink id for a new
  // calibration).
  void ChooseHead(int position, int item);
  NameEdit EditName(std::string_view text);
  // The chosen calibration's original settings replace its current ones, and are loaded.
  void ReloadOriginalSettings();
  // OK: writes the edited record and gives true, or shows why it cannot (a failed ink
  // selection) and gives false: the dialog stays open.
  bool Accept(MessageTarget& owner);

  // The edited record (the host's record until Accept wrote it).
  const std::vector<std::uint8_t>& record() const { return record_; }

 protected:
  // `record` is the host's record; the head order is kept at `headOrderOffset`, one byte
  // for each of `headPositions` positions (at most kMaxHeadPositions).
  Model(std::span<const std::uint8_t> record, std::span<const CalibrationListEntry> list,
        const PrinterListEntry* models, std::size_t headOrderOffset, int headPositions = kHeadPositions);

  // Loads the host's record; a derived model calls it at the end of its constructor,
  // once its own state can take the tail.
  void LoadHostRecord();

  // The plug-in's part of loading a settings record (its tail; a short record reads 0).
  virtual void LoadTail(std::span<const std::uint8_t> settings) = 0;
  virtual std::vector<Choice> Choices() const = 0;
  // Takes a control's value; true when the change must be compared with the chosen
  // calibration's original settings.
  virtual bool TakeChoice(std::size_t index, int value) = 0;
  virtual bool ParametersDiffer(std::span<const std::uint8_t> original) const = 0;
  // Writes the tail and whatever else of the head the plug-in sets on OK.
  virtual void StoreTail(std::span<std::uint8_t> record) const = 0;

  // Where position `position`'s channel is kept in a record: by default one byte each from
  // the head order offset.
  virtual std::size_t HeadOrderOffset(int position) const;
  // How many positions take their channel from a loaded record (at most
  // kMaxHeadPositions); the others keep their own number. By default the channel count.
  virtual int StoredHeadPositions() const;
  // The caption: "<model> Printer Properties" by default.
  virtual std::string Caption(const std::string& model) const;
  // The colour modes offered, and how each maps to the record's byte at 65: by default
  // "Process" (4) and "Spot" (any negative byte). A byte that maps to no mode leaves the
  // choice as it was.
  virtual std::vector<std::string> ColourModes() const;
  virtual std::optional<int> ColourModeOf(std::int8_t stored) const;
  virtual std::int8_t StoredColourMode(int mode) const;

  // Head lists past the channel count are hidden rather than disabled.
  void hideUnusedHeads() { hideUnusedHeads_ = true; }
  // Every head list offers a channel for each of the dialog's positions, those past the
  // channel count as kUnusedChannelText, and takes a choice whenever a calibration is
  // chosen: a head may be left without ink.
  void offerUnusedChannels() { offerUnusedChannels_ = true; }
  int channelCount() const { return channelCount_; }
  bool newCalibration() const;
  // The chosen calibration, or null.
  const CalibrationListEntry* chosen() const;
  // A byte of a record that may be shorter than the plug-in's (0 past its end).
  static std::uint8_t ByteAt(std::span<const std::uint8_t> settings, std::size_t offset);

 private:
  void LoadSettings(std::span<const std::uint8_t> settings);
  // The channels a head list offers (and a new calibration's inks): the channel count, or
  // every position where unused channels are offered.
  int listedChannels() const;
  std::vector<std::string> ChannelNames() const;
  bool NameAvailable(std::string_view name) const;

  std::vector<std::uint8_t> record_;
  std::vector<CalibrationListEntry> list_;  // the dialog's copy: a reload changes it
  const PrinterListEntry* models_;
  std::size_t headOrderOffset_;
  int headPositions_;
  int channelCount_;
  std::string modelName_;
  bool hideUnusedHeads_ = false;
  bool offerUnusedChannels_ = false;

  std::int32_t calibrationVersion_ = 0;
  std::int32_t flags_ = 0;
  int colourMode_ = kProcessColours;
  std::string name_;
  std::string chosenText_;
  std::array<std::uint8_t, kMaxHeadPositions> headOrder_{};
  std::array<int, kMaxHeadPositions> newInks_{};  // a new calibration's ink per channel
};

}  // namespace printer_properties
