// Writing a calibration's curve files, `curves` and `spot_curves`, and reading one stored
// curve back for the curve dialogs. Both files are replaced atomically; a file that
// cannot be written is reported through the last-error text.

#include <algorithm>
#include <string>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_v600.h"
#include "calibration/store/calibration_store.h"
#include "platform/byte_order.h"

namespace {

namespace files = calibration_files;

// Appends one whole record to out. The zero fill leaves the three reserved bytes and every byte
// after the curve at zero. Only byte 0 and the curve carry data, each float stored little-endian,
// four bytes apart, from byte 4.
void appendCurveRecord(std::vector<std::uint8_t>& out, std::uint8_t flag, std::span<const float, kCurveLevels> curve) {
  const std::size_t offset = out.size();
  out.resize(offset + kCurveRecordLength, 0);
  std::span<std::uint8_t> record(out.data() + offset, kCurveRecordLength);
  record[0] = flag;
  for (std::size_t i = 0; i < curve.size(); ++i) platform::storeLE(record, kCurveRecordCurveOffset + 4 * i, curve[i]);
}

// Replaces the folder's file with bytes. When that fails, the file name and the failure text go
// into the last-error text. Returns whether the file was written.
bool writeFolderFile(const std::string& folder, std::string_view file, std::span<const std::uint8_t> bytes) {
  platform::Status written = files::ReplaceFile(files::FolderFile(folder, file), bytes);
  if (!written) SetCalibrationError("Cannot write file '" + std::string(file) + "': " + written.error());
  return static_cast<bool>(written);
}

// Accepts records holding at least count whole records; extra bytes are allowed. Otherwise it
// reports how many whole records there were: count 4 needs 5120 bytes, and 4000 bytes give "4
// curves are needed, 3 were given."
bool checkRecordCount(std::span<const std::uint8_t> records, int count, std::string_view file) {
  if (records.size() >= static_cast<std::size_t>(count) * kCurveRecordLength) return true;
  SetCalibrationError("Cannot write file '" + std::string(file) + "': " + std::to_string(count) +
                      " curves are needed, " + std::to_string(records.size() / kCurveRecordLength) + " were given.");
  return false;
}

}  // namespace

void KLT_CLASS_V600::ReadCurves(int ink, std::span<float, kCurveLevels> curve) {
  platform::Result<std::optional<std::vector<std::uint8_t>>> file = files::ReadFolderFile(folder, files::kCurves);
  if (!file || !*file) {
    // With no readable curves file, the curve is the identity in level units, so level i reads as
    // i.
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<float>(i);
    return;
  }
  // A record beyond the end of the file (a spot ink of version 700) reads as zeros.
  std::uint8_t state = 0;
  CurveValues stored{};
  if (ink >= 0) ReadCurveRecord(**file, static_cast<std::size_t>(ink), state, stored);
  // Stored values are ink percent, and scaling by 255/100 puts them in level units, so 100 percent
  // reads as 255. A negative ink leaves stored at zero, so the curve reads all zero.
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = 255.0F * stored[i] / 100.0F;
}

int KLT_CLASS_V600::WriteCurves(std::span<const std::uint8_t> records) {
  return WriteCurveRecords(records, channelCount, false);
}

int KLT_CLASS_V700::WriteCurves(std::span<const std::uint8_t> records) {
  return WriteCurveRecords(records, processChannelCount, true);
}

// Empty records rewrite the file from the curves the channels already hold. Otherwise each record
// first replaces its channel's curve and state. A count clamped to 0 writes an empty file.
int KLT_CLASS_V600::WriteCurveRecords(std::span<const std::uint8_t> records, int count, bool keepState) {
  count = std::clamp(count, 0, kMaxCalibrationChannels);
  if (!records.empty() && !checkRecordCount(records, count, files::kCurves)) return 0;
  std::vector<std::uint8_t> file;
  for (int k = 0; k < count; ++k) {
    InkChannel& channel = channels[static_cast<std::size_t>(k)];
    if (!records.empty()) {
      std::uint8_t state = 0;
      ReadCurveRecord(records, static_cast<std::size_t>(k), state, channel.curve);
      channel.curveState = state;
    }
    // Version 700 stores the state byte as held. Version 600 keeps only whether it is set, so a
    // state of 3 is written as 1.
    const std::uint8_t flag = keepState ? channel.curveState : (channel.curveState != 0 ? 1 : 0);
    appendCurveRecord(file, flag, channel.curve);
  }
  return writeFolderFile(folder, files::kCurves, file) ? 1 : 0;
}

int KLT_CLASS_V600::WriteSpotCurves(std::span<const std::uint8_t> records) {
  // The spot file has one record per ink of the device settings head, not one per calibration
  // channel. Records past that count are dropped.
  const int deviceInks = std::clamp<int>(
      ConstDevmodeView(std::span<const std::uint8_t>(settingsHead)).channelCount(), 0, kMaxCalibrationChannels);
  if (!checkRecordCount(records, deviceInks, files::kSpotCurves)) return 0;
  return writeFolderFile(folder, files::kSpotCurves,
                         records.first(static_cast<std::size_t>(deviceInks) * kCurveRecordLength))
             ? 1
             : 0;
}
