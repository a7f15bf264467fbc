/*
 * Gets the settings head from the folder's cfg file or from a settings record. It checks the ink
 * ids the head lists, and turns them into a text of ink names, one per line.
 */
#include "calibration/folder/settings_head.h"

#include <algorithm>
#include <sstream>

#include "calibration/folder/calibration_files.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/queue_texts.h"
#include "platform/text_lines.h"

platform::Result<SettingsHead> ReadSettingsHead(const std::string& folder) {
  const platform::Error notFound{std::string(kCfgNotFoundText)};
  platform::Result<std::optional<std::vector<std::uint8_t>>> file = calibration_files::ReadOptionalFile(
      calibration_files::FolderFile(folder, calibration_files::kCfg), devmode::kMaxLength);
  // A missing file, an unreadable file and one shorter than the head all give the same not-found
  // error.
  if (!file || !file->has_value()) return notFound;
  const std::vector<std::uint8_t>& bytes = **file;
  if (bytes.size() < devmode::kHeadLength) return notFound;
  SettingsHead head{};
  std::copy_n(bytes.begin(), head.size(), head.begin());
  return head;
}

// Copies only the head's own length from the start of the record. A short record's error gives
// both lengths.
platform::Result<SettingsHead> SettingsHeadOf(std::span<const std::uint8_t> record) {
  if (record.size() < devmode::kHeadLength)
    return platform::Error{
        FillQueueText(kShortSettingsRecordText, {std::to_string(record.size()), std::to_string(devmode::kHeadLength)})};
  SettingsHead head{};
  std::copy_n(record.begin(), head.size(), head.begin());
  return head;
}

platform::Status CheckSettingsHeadInks(std::span<const std::uint8_t> head, std::string_view record) {
  auto corrupted = [&](const std::string& detail) {
    return platform::Error{FillQueueText(calibration_files::kCorruptedText, {record, detail})};
  };
  ConstDevmodeView view(head);
  int count = view.channelCount();
  // The count is checked before any ink id is read, so the loop reads at most kMaxChannels ids.
  // The error names the ink by its position counted from 1.
  if (count < 0 || count > devmode::kMaxChannels)
    return corrupted("it counts " + std::to_string(count) + " inks, at most " + std::to_string(devmode::kMaxChannels) +
                     " can be");
  for (int position = 0; position < count; ++position) {
    std::uint8_t id = view.inkId(static_cast<std::size_t>(position));
    if (FindInk(id) == nullptr)
      return corrupted("ink " + std::to_string(position + 1) + " has the unknown ink id " + std::to_string(id));
  }
  return {};
}

std::string HeadsText(std::span<const std::uint8_t> head) {
  ConstDevmodeView view(head);
  std::ostringstream out;
  // Dereferences what FindInk returns, so each id must be known, as CheckSettingsHeadInks makes
  // sure.
  for (int position = 0; position < view.channelCount(); ++position)
    platform::writeLine(out, FindInk(view.inkId(static_cast<std::size_t>(position)))->name);
  return out.str();
}
