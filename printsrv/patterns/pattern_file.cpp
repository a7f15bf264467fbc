/*
 * Reads a pattern file into a PatternRecord. ReadPatternFile opens the file, takes its size from
 * fstat, reads the 8-byte head, picks the byte order from the magic and hands on by version to
 * readRecipe or readTileRecord. Both readers put their block into an array that also spans the
 * head, so Fields offsets are the file's own offsets. PatternInput counts the bytes left, which
 * lets tileFits refuse a tile larger than the rest of the file before any tile memory is
 * allocated. Recipes go through MakePattern, stored version-4 tiles are equalised after reading,
 * and later-version tiles are kept as read.
 */
#include "printsrv/patterns/pattern_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "printsrv/patterns/pattern_making.h"

using platform::Error;
using platform::Result;
using namespace pattern_file;

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'W', 'M', 'X', 'F'};
constexpr std::array<std::uint8_t, 4> kSwappedMagic = {'F', 'X', 'M', 'W'};
constexpr std::size_t kMostLevels = 256;
constexpr double kThousandths = 1000;
constexpr double kMillionths = 1000000;

// The file being read: its name for messages, and what is left of it to read.
class PatternInput {
 public:
  // size is the file's length from fstat; left_ counts down from it as reads succeed, and tileFits
  // compares a tile against it.
  PatternInput(platform::UniqueFd fd, std::string name, std::uint64_t size)
      : fd_(std::move(fd)), name_(std::move(name)), left_(size) {}

  const std::string& name() const { return name_; }
  std::uint64_t left() const { return left_; }

  // Fills `bytes` from the file; false when the file ends first or cannot be read.
  bool read(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    // ::read may return fewer bytes than asked, so the loop resumes where the last call stopped;
    // EINTR is retried, while end of file (0) or any other error gives false.
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    // Clamped at zero, so reading more than fstat reported leaves left_ at 0 instead of wrapping.
    left_ -= std::min<std::uint64_t>(left_, done);
    return true;
  }

  // Every refusal starts with the file's name, as in "name: the file is cut short".
  Error refuse(std::string_view why) const { return Error{name_ + ": " + std::string(why)}; }

 private:
  platform::UniqueFd fd_;
  std::string name_;
  std::uint64_t left_;
};

// Field access in the file's byte order.
class Fields {
 public:
  Fields(std::span<const std::uint8_t> block, bool bigEndian) : block_(block), bigEndian_(bigEndian) {}

  template <class T>
  T at(std::size_t offset) const {
    // offset counts from the start of block_, which in both readers is the file's first byte.
    return bigEndian_ ? platform::loadBE<T>(block_, offset) : platform::loadLE<T>(block_, offset);
  }
  void copy(std::size_t offset, std::span<std::uint8_t> target) const {
    // Copies target.size() bytes; each level table takes 256.
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(offset), target.size(), target.begin());
  }

 private:
  std::span<const std::uint8_t> block_;
  bool bigEndian_;
};

// Whether the rest of the file holds the record's whole tile, which must not be empty.
platform::Status tileFits(const PatternInput& input, const PatternRecord& record) {
  // width and height are uint16, widened before multiplying; 64 x 48 needs 3072 bytes after the
  // block.
  const std::size_t size = static_cast<std::size_t>(record.width) * record.height;
  if (size == 0) return input.refuse("the pattern's tile is empty");
  if (input.left() < size)
    return input.refuse("the file is cut short: the tile of " + std::to_string(record.width) + " x " +
                        std::to_string(record.height) + " pixels is not all there");
  return {};
}

// Reads the tile that follows the block into the record, once the file is known to hold
// all of it.
Result<PatternRecord> readTile(PatternInput& input, PatternRecord record) {
  // Checked here as well because readTileRecord calls readTile with no earlier check.
  if (platform::Status fits = tileFits(input, record); !fits) return Error{fits.error()};
  record.pixels.resize(static_cast<std::size_t>(record.width) * record.height);
  if (!input.read(record.pixels)) return input.refuse("the tile cannot be read");
  return record;
}

// Version 4: offsets below are the file's, the block being read from offset 8.
Result<PatternRecord> readRecipe(PatternInput& input, bool bigEndian) {
  std::array<std::uint8_t, kHeadSize + kRecipeBlockSize> bytes{};
  // Only the block is read, into the part after the head, so array offset 8 is file offset 8; the
  // head bytes stay zero and are not used.
  if (!input.read(std::span(bytes).subspan(kHeadSize))) return input.refuse("the file is cut short");
  const Fields fields(bytes, bigEndian);

  // The int32 is narrowed to uint16 and checked before anything is built; 0 passes and becomes 256
  // in MakePattern.
  const auto levelCount = static_cast<std::uint16_t>(fields.at<std::int32_t>(568));
  if (levelCount > kMostLevels) return input.refuse(std::to_string(levelCount) + " threshold levels, at most 256");

  PatternRecord recipe;
  const std::int32_t tileCode = fields.at<std::int32_t>(524);
  // Codes 0..6 map to kinds 1..7, e.g. code 3 gives kind 4 (kSquareChecker); any other code,
  // negative ones included, marks a stored tile.
  const bool generated = tileCode >= 0 && tileCode <= 6;
  recipe.kind = generated ? static_cast<std::uint8_t>(tileCode + 1) : std::uint8_t{kStoredTile};
  recipe.distinctLevels = static_cast<std::uint16_t>(fields.at<std::int32_t>(8));
  fields.copy(12, recipe.levelOutput);
  fields.copy(268, recipe.levelInput);
  // Stored in thousandths: 45000 reads as 45 degrees.
  recipe.angle = fields.at<std::int32_t>(532) / kThousandths;
  recipe.ruling = fields.at<std::int32_t>(540) / kThousandths;
  recipe.percent = static_cast<std::uint8_t>(fields.at<std::int32_t>(544));
  // Version 4 has one resolution for both axes.
  recipe.resolutionX = recipe.resolutionY = fields.at<std::int32_t>(552) / kThousandths;
  recipe.width = static_cast<std::uint16_t>(fields.at<std::int32_t>(556));
  recipe.height = static_cast<std::uint16_t>(fields.at<std::int32_t>(560));
  recipe.levelCount = levelCount;

  // MakePattern limits the recipe in place and returns the generated, narrowed and equalised tile;
  // nothing more is read from the file.
  if (recipe.kind != kStoredTile) return MakePattern(recipe);
  // A stored tile: its size is checked before MakePattern allocates it.
  if (platform::Status fits = tileFits(input, recipe); !fits) return Error{fits.error()};
  // For a stored kind MakePattern returns a zeroed tile of the recipe's size, which readTile
  // overwrites with the bytes from offset 576.
  Result<PatternRecord> filled = readTile(input, MakePattern(recipe));
  // Only a successful read is equalised; version-256/257 tiles never are.
  if (filled) NormalizePattern(*filled);
  return filled;
}

// Versions 256 and 257: offsets below are the file's, the block being read from offset 8.
Result<PatternRecord> readTileRecord(PatternInput& input, bool bigEndian) {
  std::array<std::uint8_t, kHeadSize + kTileBlockSize> bytes{};
  if (!input.read(std::span(bytes).subspan(kHeadSize))) return input.refuse("the file is cut short");
  const Fields fields(bytes, bigEndian);

  PatternRecord record;
  // The kind is taken as read, any byte value; nothing here generates or equalises.
  record.kind = fields.at<std::uint8_t>(8);
  record.percent = fields.at<std::uint8_t>(9);
  record.fineAngle = fields.at<std::uint8_t>(10);
  record.levelCount = fields.at<std::uint8_t>(11);
  // uint32 in millionths: 15000000 reads as 15.
  record.angle = fields.at<std::uint32_t>(12) / kMillionths;
  record.ruling = fields.at<std::uint32_t>(16) / kMillionths;
  record.resolutionX = fields.at<std::uint32_t>(20) / kMillionths;
  record.resolutionY = fields.at<std::uint32_t>(24) / kMillionths;
  fields.copy(28, record.levelOutput);
  fields.copy(284, record.levelInput);
  // Bytes 540 to 796 and the angle copy at 804 are not read into the record.
  record.scale = fields.at<std::uint8_t>(797);
  record.distinctLevels = fields.at<std::uint16_t>(798);
  record.width = fields.at<std::uint16_t>(800);
  record.height = fields.at<std::uint16_t>(802);
  record.lookupAngle = fields.at<std::uint32_t>(808) / kMillionths;
  // The tile follows the block directly, at offset 824.
  return readTile(input, std::move(record));
}

}  // namespace

Result<PatternRecord> ReadPatternFile(const std::string& path) {
  // Messages name the file, not the whole path.
  const std::string name(platform::fileNameOf(path));
  int openError = 0;
  platform::Result<platform::UniqueFd> fd = platform::OpenRegularFile(path, &openError);
  // A nonzero openError means the open itself failed; a failure that leaves it at 0 means the path
  // is not a regular file.
  if (!fd && openError != 0) return Error{name + " cannot be opened: " + std::strerror(openError)};
  if (!fd) return Error{name + " is not a regular file"};
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0) return Error{name + " cannot be examined: " + std::strerror(errno)};
  PatternInput input(std::move(*fd), name, static_cast<std::uint64_t>(status.st_size));

  std::array<std::uint8_t, kHeadSize> head{};
  if (!input.read(head)) return input.refuse("not a pattern file (too short)");
  // The magic read backwards marks a big-endian file; anything that is neither spelling is
  // refused.
  const bool bigEndian = std::equal(kSwappedMagic.begin(), kSwappedMagic.end(), head.begin());
  if (!bigEndian && !std::equal(kMagic.begin(), kMagic.end(), head.begin())) return input.refuse("not a pattern file");
  // Read in the byte order just chosen, so a big-endian 4 is not taken for 1024.
  const auto version = Fields(head, bigEndian).at<std::uint16_t>(4);

  if (version == kRecipeVersion) return readRecipe(input, bigEndian);
  if (version == kTileVersion || version == kTileVersionLatest) return readTileRecord(input, bigEndian);
  return input.refuse("pattern version " + std::to_string(version) + " is not known");
}
