#pragma once
// The "Sequence manager" without its widgets: five sequence lines, each with how many
// jobs it makes (0..5), a white mode and a calibration chosen from the calibration list;
// the "Enable" flag; loading and saving sequence files; printing the sequence at once.
//
// The lines it opens with come from <data>/last.wzs; OK hands them, with the flag, to the
// Print command and saves them there again, as Print does.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/print_command.h"
#include "platform/result.h"

class SequenceManagerLogic {
 public:
  static constexpr std::string_view kCaption = "Sequence manager";
  static constexpr std::array<std::string_view, 4> kWhiteModes = {"Unused", "White matte", "White shaded",
                                                                   "White & colors"};
  static constexpr std::string_view kFileFilter = "WZ-Sequence (*.wzs)";

  struct Line {
    int repeat = 0;
    int whiteMode = 0;
    int calibration = -1;  // index into calibrationNames(), -1 none
  };

  // The calibration names to choose from, the current calibration (every line starts on
  // it) and the sequence the Print command holds (for its "Enable" flag).
  SequenceManagerLogic(std::string dataFolder, std::vector<std::string> calibrationNames,
                       std::string_view currentCalibration, const PrintSequence& held);

  // Opening: every line on the current calibration, then last.wzs loaded without asking.
  void Open();

  const std::vector<std::string>& calibrationNames() const { return calibrationNames_; }
  const Line& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
  void SetRepeat(int index, int repeat);
  void SetWhiteMode(int index, int whiteMode);
  void SetCalibration(int index, int calibration);
  // A line's calibration and white mode can be chosen only while it makes jobs.
  bool lineEnabled(int index) const { return line(index).repeat != 0; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Loads a sequence file: its lines fill the first lines in order (a calibration that is
  // not in the list leaves that line's choice as it was). Nothing changes for a file
  // whose extension is not "wzs" or that cannot be read; the error says why.
  platform::Status LoadSequence(const std::string& path);
  // Saves the lines that make jobs; refused for an extension other than "wzs".
  platform::Status SaveSequence(const std::string& path) const;

  // The lines and the flag as the Print command takes them.
  PrintSequence sequence() const;

  // OK: the sequence for the Print command; the lines are saved to last.wzs.
  PrintSequence OnOK();
  // Print: the lines printed at once by `print`, then saved to last.wzs.
  void OnPrint(const std::function<void(const PrintSequence&)>& print);

  // Why the last save of last.wzs failed; empty when it did not.
  const std::string& saveError() const { return saveError_; }

 private:
  void SaveLast();

  std::string dataFolder_;
  std::vector<std::string> calibrationNames_;
  int currentCalibration_ = -1;
  std::array<Line, PrintSequence::kLines> lines_{};
  bool enabled_ = false;
  std::string saveError_;
};
