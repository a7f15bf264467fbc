/*
 * Keeps a layout's guide lines as named preset sets. Each set is a text file of key=value lines in
 * the preset folder, written by FormatGuideSet and read back by ReadGuideSet. A header of name,
 * count and flags is followed by one block per line, opened by a "*" line and closed by "@@@".
 * StartGuideSet takes the lines from an older binary settings value when it is present and deletes
 * it, else it loads the preset file of the last name. Reading fills an existing state, so whatever
 * the file leaves out keeps its value.
 */
#include "layout/guide_sets.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <sstream>
#include <system_error>

#include "layout/preset_folder.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace {

constexpr std::string_view kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
constexpr std::string_view kOldLinesValue = "GuideLines";
constexpr std::size_t kOldRecordSize = 12;

std::string GuideSetPath(const std::string& dataFolder, const std::string& name) {
  return PresetFolder(dataFolder) + "/" + name + ".gui";
}

// The value of `key` when the line holds it: the text one character after the key.
bool FindValue(std::string_view line, std::string_view key, std::string_view& value) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return false;
  // Starting one character past the key skips the "=". Clamping to the line's length keeps substr
  // from throwing std::out_of_range when the key ends the line.
  const std::size_t start = std::min(line.size(), at + key.size() + 1);
  value = line.substr(start);
  return true;
}

template <class T>
void SetInteger(std::string_view text, T& field) {
  if (auto number = platform::parseInteger(text)) field = static_cast<T>(*number);
}

void ReadBlock(platform::TextLineReader& reader, GuideLine* line) {
  std::string text;
  std::string_view value;
  while (reader.next(text)) {
    if (text.find("@@@") != std::string::npos) return;
    if (line == nullptr) continue;  // a block past the table's end is read over
    if (FindValue(text, "pos_x", value)) {
      if (auto x = platform::parseFloat(value)) line->x = *x;
    } else if (FindValue(text, "pos_y", value)) {
      if (auto y = platform::parseFloat(value)) line->y = *y;
    } else if (FindValue(text, "type", value)) {
      std::uint8_t type = static_cast<std::uint8_t>(line->type);
      SetInteger(value, type);
      line->type = static_cast<GuideType>(type);
    } else if (FindValue(text, "snap", value)) {
      SetInteger(value, line->snap);
    } else if (FindValue(text, "unit", value)) {
      SetInteger(value, line->unit);
    }
  }
}

}  // namespace

std::string FormatGuideSet(const GuideState& state) {
  std::ostringstream out;
  const auto line = [&](std::string_view text) { platform::writeLine(out, text); };
  line("name=" + state.name);
  line("num=" + platform::formatInteger(state.count()));
  line("flags=" + platform::formatInteger(state.flags));
  for (int index = 0; index < state.count(); ++index) {
    const GuideLine& guide = state.lines[static_cast<std::size_t>(index)];
    // Blocks are numbered from 1, but ReadGuideSet ignores the number and fills lines in the order
    // the blocks appear.
    line("*" + platform::formatInteger(index + 1));
    // Two decimals, so a set read back holds positions rounded to hundredths.
    line("pos_x=" + platform::formatFixed(guide.x, 2));
    line("pos_y=" + platform::formatFixed(guide.y, 2));
    line("type=" + platform::formatInteger(static_cast<int>(guide.type)));
    line("snap=" + platform::formatInteger(guide.snap));
    line("unit=" + platform::formatInteger(guide.unit));
    line("@@@");
  }
  return out.str();
}

void ReadGuideSet(std::istream& in, GuideState& state) {
  // Entries the file does not fill keep what the set held before.
  std::array<GuideLine, GuideState::kMaxLines> table{};
  std::copy_n(state.lines.begin(), std::min<std::size_t>(state.lines.size(), table.size()), table.begin());
  int count = state.count();
  std::size_t nextBlock = 0;

  platform::TextLineReader reader(in);
  std::string text;
  std::string_view value;
  while (reader.next(text)) {
    if (text.starts_with("*")) {
      // A block beyond kMaxLines is still read up to its "@@@" so that its keys are not taken as
      // header keys.
      ReadBlock(reader, nextBlock < table.size() ? &table[nextBlock] : nullptr);
      ++nextBlock;
    } else if (FindValue(text, "name", value)) {
      state.name = std::string(platform::cutAtCharBoundary(value, GuideState::kMaxName));
    } else if (FindValue(text, "num", value)) {
      if (auto number = platform::parseInteger(value))
        count = static_cast<int>(std::clamp<std::int64_t>(*number, 0, GuideState::kMaxLines));
    } else if (FindValue(text, "flags", value)) {
      SetInteger(value, state.flags);
    }
  }
  // A missing num keeps the previous count, and "num=-3" clamps to an empty set. When num exceeds
  // the blocks read, the rest come from the earlier lines or default entries.
  state.lines.assign(table.begin(), table.begin() + count);
  if (state.selected >= count) state.selected = -1;
}

bool SaveGuideLineSet(GuideState& state, const std::string& dataFolder) {
  // An empty set writes no file and keeps its name.
  if (state.lines.empty()) return false;
  const std::string name = state.name.empty() ? std::string("Default") : state.name;
  if (!IsPresetName(name)) return false;
  std::error_code error;
  std::filesystem::create_directories(PresetFolder(dataFolder), error);
  // Stored only after IsPresetName accepts it, so an unnamed set is called "Default" once saved.
  state.name = name;
  return platform::replaceFileAtomically(GuideSetPath(dataFolder, name), FormatGuideSet(state)).ok();
}

void LoadGuideLineSet(GuideState& state, const std::string& dataFolder, const std::string& name) {
  if (!IsPresetName(name)) return;
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(GuideSetPath(dataFolder, name));
  if (file) ReadGuideSet(file->stream(), state);
}

bool OpenGuideSetFile(GuideState& state, const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return false;
  ReadGuideSet(file->stream(), state);
  // The file's stem replaces any name= line inside it, cut to kMaxName on a character boundary.
  const std::string stem = std::filesystem::path(path).stem().string();
  state.name = std::string(platform::cutAtCharBoundary(stem, GuideState::kMaxName));
  return true;
}

void ClearGuideSet(GuideState& state) {
  state.name.clear();
  state.lines.clear();
  state.flags = 0;
  state.selected = -1;
}

void StartGuideSet(GuideState& state, const std::string& lastName, platform::SettingsStore& settings,
                   const std::string& dataFolder) {
  state.name = std::string(platform::cutAtCharBoundary(lastName, GuideState::kMaxName));
  const auto old = settings.readBinary(kSettingsKey, kOldLinesValue);
  if (!old || old->empty()) {
    LoadGuideLineSet(state, dataFolder, state.name);
    return;
  }
  // The old form: 12-byte records (x, y, type, snap, unit, one spare byte) until a type 0.
  const std::span<const std::uint8_t> bytes(*old);
  state.lines.clear();
  // Stops at a record of type 0, when fewer than 12 bytes remain, or at kMaxLines. Byte 11 is
  // never read, and the flags stay as they were.
  for (std::size_t at = 0; at + kOldRecordSize <= bytes.size() && state.count() < GuideState::kMaxLines;
       at += kOldRecordSize) {
    const auto type = platform::loadLE<std::uint8_t>(bytes, at + 8);
    if (type == 0) break;
    state.lines.push_back(GuideLine{platform::loadLE<float>(bytes, at), platform::loadLE<float>(bytes, at + 4),
                                    static_cast<GuideType>(type), platform::loadLE<std::uint8_t>(bytes, at + 9),
                                    platform::loadLE<std::uint8_t>(bytes, at + 10)});
  }
  // Deleting the value afterwards means later starts load the preset file instead of these
  // records.
  state.selected = -1;
  (void)settings.deleteValue(kSettingsKey, kOldLinesValue);
}

std::string FinishGuideSet(GuideState& state, const std::string& dataFolder) {
  (void)SaveGuideLineSet(state, dataFolder);
  // Empty when there are no lines, since SaveGuideLineSet then writes no file under the name.
  return state.lines.empty() ? std::string() : state.name;
}
