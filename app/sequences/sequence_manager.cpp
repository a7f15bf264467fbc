/*
 * Keeps the five lines as indices into the calibration list and converts them to and from
 * PrintSequence and .wzs files. Open must run first: it sets every line to the current
 * calibration, then overlays last.wzs. OK and Print both end in SaveLast, which keeps the latest
 * failure text for the dialog.
 */
#include "app/sequences/sequence_manager.h"

#include <algorithm>

#include "app/sequences/sequence_file.h"

namespace {

// -1 when the name is absent; with duplicate names the first one wins.
int indexOf(const std::vector<std::string>& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

}  // namespace

// currentCalibration_ is declared after calibrationNames_, so the list it searches is already
// moved in when it is initialised.
SequenceManagerLogic::SequenceManagerLogic(std::string dataFolder, std::vector<std::string> calibrationNames,
                                           std::string_view currentCalibration, const PrintSequence& held)
    : dataFolder_(std::move(dataFolder)),
      calibrationNames_(std::move(calibrationNames)),
      currentCalibration_(indexOf(calibrationNames_, currentCalibration)),
      enabled_(held.enabled) {}

void SequenceManagerLogic::Open() {
  // Also resets repeat and white mode to 0, so a failed load leaves empty lines on the current
  // calibration.
  for (Line& line : lines_) line = Line{.calibration = currentCalibration_};
  // A missing last.wzs is the first use: the lines stay empty.
  (void)LoadSequence(LastSequencePath(dataFolder_));
}

// The index is not checked; callers must pass 0..4.
void SequenceManagerLogic::SetRepeat(int index, int repeat) {
  lines_[static_cast<std::size_t>(index)].repeat = std::clamp(repeat, 0, PrintSequence::kMaxRepeat);
}

void SequenceManagerLogic::SetWhiteMode(int index, int whiteMode) {
  lines_[static_cast<std::size_t>(index)].whiteMode = std::clamp(whiteMode, 0, kMaxWhiteMode);
}

void SequenceManagerLogic::SetCalibration(int index, int calibration) {
  // Anything outside the list, such as a combo box's -1, becomes no calibration.
  lines_[static_cast<std::size_t>(index)].calibration =
      calibration >= 0 && calibration < static_cast<int>(calibrationNames_.size()) ? calibration : -1;
}

platform::Status SequenceManagerLogic::LoadSequence(const std::string& path) {
  if (!IsSequenceFileName(path)) return platform::Error{path + " is no sequence file (.wzs)"};
  platform::Result<std::vector<SequenceLine>> read = ReadSequenceFile(path);
  if (!read) return platform::Error{read.error()};
  // The file gives at most five lines, as many as lines_; lines past the file's count keep their
  // values.
  for (std::size_t i = 0; i < read->size(); ++i) {
    const SequenceLine& from = (*read)[i];
    Line& line = lines_[i];
    if (const int calibration = indexOf(calibrationNames_, from.calibrationName); calibration >= 0)
      line.calibration = calibration;
    line.whiteMode = from.whiteMode;
    line.repeat = from.repeat;
  }
  return platform::Status::success();
}

platform::Status SequenceManagerLogic::SaveSequence(const std::string& path) const {
  if (!IsSequenceFileName(path)) return platform::Error{path + " is no sequence file (.wzs)"};
  // A line without a calibration is written with an empty name; WriteSequenceFile drops those with
  // repeat 0.
  const PrintSequence current = sequence();
  return WriteSequenceFile(path, {current.lines.begin(), current.lines.end()});
}

PrintSequence SequenceManagerLogic::sequence() const {
  PrintSequence result;
  result.enabled = enabled_;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    result.lines[i] = SequenceLine{
        .repeat = line.repeat,
        .whiteMode = line.whiteMode,
        .calibrationName = line.calibration >= 0 ? calibrationNames_[static_cast<std::size_t>(line.calibration)] : ""};
  }
  return result;
}

void SequenceManagerLogic::SaveLast() {
  const platform::Status saved = SaveSequence(LastSequencePath(dataFolder_));
  // A successful save clears the previous error text.
  saveError_ = saved ? std::string() : saved.error();
}

PrintSequence SequenceManagerLogic::OnOK() {
  SaveLast();
  return sequence();
}

void SequenceManagerLogic::OnPrint(const std::function<void(const PrintSequence&)>& print) {
  // The sequence is printed before the save, so a failed save of last.wzs does not stop printing.
  print(sequence());
  SaveLast();
}
