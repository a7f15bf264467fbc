/*
 * Reads the print size and repeat out of a dropped file's name. The name is refused for control
 * bytes, stripped of ".tif" and split at '_' into exactly five parts, and the leading number of
 * parts two to five is read, each capped at kMaxHotFolderNumber.
 */
#include "app/hotfolder/hot_folder_name.h"

#include <charconv>
#include <cstddef>

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty text gives no parts, "a__b" gives "a", "" and "b", and "a_" gives only "a".
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view by) {
  if (what.empty()) return text;
  // The search resumes past the inserted text, so a replacement that itself contains `what` is not
  // replaced again.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

namespace {

// The digits, with an optional fraction, at the start of the part; 0 without any.
double LeadingNumber(std::string_view part) {
  std::size_t end = 0;
  while (end < part.size() && part[end] >= '0' && part[end] <= '9') ++end;
  if (end == 0) return 0;
  // A dot counts only when a digit follows it: "12.5mm" reads 12.5 and "12." reads 12.
  if (end + 1 < part.size() && part[end] == '.' && part[end + 1] >= '0' && part[end + 1] <= '9') {
    ++end;
    while (end < part.size() && part[end] >= '0' && part[end] <= '9') ++end;
  }
  double value = 0;
  // from_chars reads in the C locale whatever the user's locale; an out-of-range number
  // (hundreds of digits) is refused like any other too large one.
  const auto [ptr, error] = std::from_chars(part.data(), part.data() + end, value);
  // This is just above the limit, so the caller refuses the name.
  if (error != std::errc{}) return kMaxHotFolderNumber + 1;
  return value;
}

bool HasControlCharacter(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 names are kept.
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<HotFolderPrintSize> ParseHotFolderName(std::string_view name) {
  if (HasControlCharacter(name)) return std::nullopt;
  const std::vector<std::string> parts = SplitText(ReplaceAll(std::string(name), ".tif", ""), '_');
  if (parts.size() != 5) return std::nullopt;
  double numbers[4];
  for (int i = 0; i < 4; ++i) {
    // Part one, the file's own name, is not read: "cat_100_50x_0_0.tif" gives 100, 50, 0 and 0.
    numbers[i] = LeadingNumber(parts[static_cast<std::size_t>(i) + 1]);
    if (numbers[i] > kMaxHotFolderNumber) return std::nullopt;
  }
  return HotFolderPrintSize{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string MisnamedImageText(std::string_view name) {
  return "Check image name '" + std::string(name) +
         "', please!\nThe right convention is 'filename_widthx_widthy_repeatx_repeaty.tif'";
}
