#pragma once
// Raster files built byte by byte from the documented layouts, in either byte order, so the
// reader is checked against the layout and never against its own writer.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace raster_test {

// Bytes of a file in its own byte order.
class StoredBytes {
 public:
  explicit StoredBytes(bool bigEndian = false) : bigEndian_(bigEndian) {}

  StoredBytes& u8(unsigned value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  StoredBytes& u16(unsigned value) { return number(value, 2); }
  StoredBytes& u24(std::uint32_t value) { return number(value, 3); }
  StoredBytes& u32(std::uint32_t value) { return number(value, 4); }
  StoredBytes& i32(std::int32_t value) { return number(static_cast<std::uint32_t>(value), 4); }
  StoredBytes& f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return number(bits, 4);
  }
  StoredBytes& f64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) u8(static_cast<unsigned>(bits >> (8 * (bigEndian_ ? 7 - i : i))));
    return *this;
  }
  StoredBytes& text(std::string_view value, std::size_t width) {
    std::string field(width, '\0');
    field.replace(0, std::min(value.size(), width), value.substr(0, width));
    bytes_ += field;
    return *this;
  }
  StoredBytes& zeros(std::size_t count) {
    bytes_.append(count, '\0');
    return *this;
  }
  StoredBytes& raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
  }
  // Zeros up to `length` bytes in all.
  StoredBytes& padTo(std::size_t length) {
    if (bytes_.size() < length) zeros(length - bytes_.size());
    return *this;
  }
  // Overwrites a number at a place already written.
  StoredBytes& put16(std::size_t at, unsigned value) { return putNumber(at, value, 2); }
  StoredBytes& put32(std::size_t at, std::uint32_t value) { return putNumber(at, value, 4); }

  bool bigEndian() const { return bigEndian_; }
  std::size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

 private:
  StoredBytes& number(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) u8(value >> (8 * (bigEndian_ ? width - 1 - i : i)));
    return *this;
  }
  StoredBytes& putNumber(std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (bigEndian_ ? width - 1 - i : i)));
    return *this;
  }

  bool bigEndian_;
  std::string bytes_;
};

// A run of equal samples.
struct SampleRun {
  unsigned value;
  unsigned length;
};

// One coded block of run-length words. Legacy files (versions 1, 6, 7, 8) store the run
// length itself; the others store it minus one.
inline std::string runWords(bool bigEndian, unsigned bits, const std::vector<SampleRun>& runs, bool legacy = false) {
  StoredBytes words(bigEndian);
  for (const SampleRun& run : runs) words.u16(run.value | (legacy ? run.length : run.length - 1) << bits);
  return words.str();
}

// The 24-byte header record. A big-endian file lays the form flags out from the byte's top.
inline StoredBytes headerRecord(bool bigEndian, std::int32_t width, std::int32_t height, unsigned colours,
                                unsigned sampleBits, unsigned formFlags = 0, std::int32_t c = 0, std::int32_t d = 0,
                                unsigned resolution100 = 0) {
  StoredBytes bytes(bigEndian);
  bytes.i32(width).i32(height).i32(c).i32(d).u16(resolution100).u16(colours).u8(sampleBits);
  bytes.u8(bigEndian ? (formFlags << 5) | (formFlags >> 3) : formFlags).u16(0);
  return bytes;
}

// A file of versions 2, 12 (or, with a zero mask, 14): head, locator, the records in the
// order given, the line tables and lines, and the directory last.
class DirectoryFile {
 public:
  struct Record {
    int tag;
    std::uint32_t count;
    std::uint16_t elementSize;
    std::string bytes;
    std::uint32_t offset = 0;  // 0: where it lands
  };

  DirectoryFile(std::uint16_t version, bool bigEndian) : version_(version), bigEndian_(bigEndian) {}

  StoredBytes bytes() const { return StoredBytes(bigEndian_); }
  bool bigEndian() const { return bigEndian_; }

  DirectoryFile& record(int tag, std::uint32_t count, std::uint16_t elementSize, const StoredBytes& data) {
    records_.push_back({tag, count, elementSize, data.str()});
    return *this;
  }
  // Lines as their coded blocks, stored in the file's order; adds the tables (tags 11, 10).
  DirectoryFile& lines(std::vector<std::vector<std::string>> lines) {
    lines_ = std::move(lines);
    return *this;
  }
  std::vector<Record>& records() { return records_; }
  // An entry count other than the directory's (for damaged files).
  DirectoryFile& claimEntries(unsigned count) {
    claimedEntries_ = count;
    return *this;
  }
  DirectoryFile& claimLineOffsets(std::uint32_t count) {
    claimedLineOffsets_ = count;
    return *this;
  }

  std::string build() const {
    StoredBytes file(bigEndian_);
    file.raw(bigEndian_ ? "FXMW" : "WMXF").u16(version_).u16(0);
    file.zeros(8);  // the locator, placed at the end
    std::vector<Record> entries = records_;
    for (Record& entry : entries) {
      if (entry.offset == 0) entry.offset = static_cast<std::uint32_t>(file.size());
      file.raw(entry.bytes);
    }
    if (!lines_.empty()) {
      const std::size_t height = lines_.size();
      const std::size_t blocks = lines_.front().size();
      const std::uint32_t lineTable = static_cast<std::uint32_t>(file.size());
      const std::uint32_t lengthTable = lineTable + static_cast<std::uint32_t>(4 * height);
      std::uint32_t offset = lengthTable + static_cast<std::uint32_t>(2 * blocks * height);
      for (const auto& line : lines_) {
        file.u32(offset);
        for (const std::string& block : line) offset += static_cast<std::uint32_t>(block.size());
      }
      for (const auto& line : lines_)
        for (const std::string& block : line) file.u16(static_cast<unsigned>(block.size()));
      for (const auto& line : lines_)
        for (const std::string& block : line) file.raw(block);
      entries.push_back({11, claimedLineOffsets_ ? claimedLineOffsets_ : static_cast<std::uint32_t>(height), 4, {}, lineTable});
      entries.push_back({10, static_cast<std::uint32_t>(blocks * height), 2, {}, lengthTable});
    }
    const auto directory = static_cast<std::uint32_t>(file.size());
    for (const Record& entry : entries)
      file.u8(static_cast<unsigned>(entry.tag)).u24(entry.count).u32(entry.offset).u16(entry.elementSize).u16(0);
    file.put16(8, claimedEntries_ ? claimedEntries_ : static_cast<unsigned>(entries.size()));
    file.put32(12, directory);
    return file.str();
  }

 private:
  std::uint16_t version_;
  bool bigEndian_;
  std::vector<Record> records_;
  std::vector<std::vector<std::string>> lines_;
  unsigned claimedEntries_ = 0;
  std::uint32_t claimedLineOffsets_ = 0;
};

// A legacy palette record of 48 bytes (or 80 with Lab): colour, flags, name and the colour
// word, whose bit 25 says the colour is RGB and bit 27 that Lab values follow.
inline StoredBytes& legacyColour(StoredBytes& bytes, std::array<std::uint8_t, 3> colour, std::string_view name,
                                 std::uint32_t wordFlags, const float* lab = nullptr) {
  bytes.u8(colour[0]).u8(colour[1]).u8(colour[2]).u8(0).text(name, 40);
  const std::uint32_t rgb = std::uint32_t{colour[0]} << 16 | std::uint32_t{colour[1]} << 8 | colour[2];
  if (bytes.bigEndian()) {
    // The big-endian colour word: the colour in its top 24 bits, flag bits 24-27 in 7-4.
    std::uint32_t low = 0;
    for (int bit = 0; bit < 4; ++bit)
      if (wordFlags & (1u << (24 + bit))) low |= 0x80u >> bit;
    bytes.u32(rgb << 8 | low);
  } else {
    bytes.u32(rgb | wordFlags);
  }
  if (lab) bytes.f32(lab[0]).f32(lab[1]).f32(lab[2]).zeros(20);
  return bytes;
}

// Versions 1, 6, 7 and 8: a fixed header, then the records at their fixed places, then
// the line tables (not in version 1) and the lines.
struct LegacyFile {
  std::uint16_t version = 6;
  bool bigEndian = false;
  std::uint8_t headByte6 = 0;
  unsigned width = 8, height = 1, colours = 0;
  unsigned resolution100 = 0;
  double resolution = 0;  // version 1
  unsigned c = 0, d = 0, formFlags = 0, e = 0, f = 0, g = 0, h = 0, i = 0;
  std::string palette;         // colours x 48 bytes
  std::string firstChannels;   // 8242-byte records
  std::string secondChannels;     // 1792- or 2420-byte records
  std::string secondChannelRows;  // their level rows, counted with the bytes skipped after them
  std::string patchSets;
  // Lines as their coded blocks, stored in the file's order and run form.
  std::vector<std::vector<std::string>> lines;

  std::string build() const {
    StoredBytes file(bigEndian);
    // Head bytes 6 and 7 are swapped as one word in a big-endian file.
    file.raw(bigEndian ? "FXMW" : "WMXF").u16(version).u16(headByte6);
    if (version == 1) {
      StoredBytes header(bigEndian);
      header.zeros(40).f64(resolution).u16(height).u16(width).u16(d).u16(c).u8(0).u8(0).u8(colours);
      header.padTo(382).u8(0).u8(e).u16(i).u16(h).u16(g).u16(f).padTo(512);
      file.raw(header.str()).raw(palette);
      for (const auto& line : lines)
        for (const std::string& block : line) file.u16(static_cast<unsigned>(block.size())).raw(block);
      return file.str();
    }
    file.u16(resolution100).u16(width).u16(height).u16(c).u16(d).u16(formFlags | e << 8);
    file.u16(f).u16(g).u16(h).u16(i).u16(colours).u16(0);
    file.i32(0).i32(static_cast<std::int32_t>(firstChannels.size()));
    file.i32(static_cast<std::int32_t>(secondChannels.size())).i32(static_cast<std::int32_t>(secondChannelRows.size())).i32(0);
    file.i32(static_cast<std::int32_t>(patchSets.size())).zeros(80);
    file.raw(palette).raw(firstChannels).raw(secondChannels).raw(secondChannelRows).raw(patchSets);
    std::uint32_t offset = static_cast<std::uint32_t>(file.size() + 4 * height);
    for (const auto& line : lines) offset += static_cast<std::uint32_t>(2 * line.size());
    for (const auto& line : lines) {
      file.u32(offset);
      for (const std::string& block : line) offset += static_cast<std::uint32_t>(block.size());
    }
    for (const auto& line : lines)
      for (const std::string& block : line) file.u16(static_cast<unsigned>(block.size()));
    for (const auto& line : lines)
      for (const std::string& block : line) file.raw(block);
    return file.str();
  }
};

}  // namespace raster_test
