/*
 * Reads and writes the sample lines of a raster file. Each line is cut into blocksPerLine blocks
 * of kBlockSamples samples, with the last block taking what remains. A block is coded as
 * run-length words when samples have under 16 bits, and otherwise as fixed 2- or 3-byte samples.
 * Reading builds lineOffsets once from two directory tables (version 1 has none and finds line
 * starts by walking length-prefixed blocks); ReadRawLine then copies a line's coded bytes into the
 * handle's line buffer in the in-memory form, and DecodeSamples expands them. Writing needs the
 * info written first: the first block reserves the tables through BeginLineData, and every block
 * is appended with its length kept in blockLengths.
 */
#include "foundation/raster/raster_lines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <type_traits>
#include <vector>

#include "foundation/raster/raster_file_handle.h"
#include "platform/byte_order.h"

using namespace raster;

namespace {

int bits(const RasterFileHandle& handle) { return handle.header.sampleBits; }

// The value bits a reader returns: the top one dropped while the mask is set.
std::uint32_t valueMask(const RasterFileHandle& handle) {
  // Only decoding uses this mask; the encoders keep all b value bits. With sampleBits 8 the stored
  // mask is 0xFF and the masked one 0x7F. With 17 bits in word form the stored 0xFFFF survives the
  // 0xFFFF mask whole.
  const SampleForm form = RasterSampleForm(handle);
  const std::uint32_t stored = form == SampleForm::kRunLength ? (1u << bits(handle)) - 1
                               : form == SampleForm::kWord    ? 0xFFFFu
                                                              : 0xFFFFFFu;
  return handle.sampleMask ? stored & ((1u << (bits(handle) - 1)) - 1) : stored;
}

// Every block but the last holds kBlockSamples samples; the last holds the rest of the width.
std::size_t samplesInBlock(const RasterFileHandle& handle, std::size_t block) {
  return block + 1 < handle.blocksPerLine
             ? kBlockSamples
             : static_cast<std::size_t>(handle.header.width) - kBlockSamples * (handle.blocksPerLine - 1);
}

std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return platform::loadLE<std::uint16_t>(bytes, offset);
}

void putWord(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t word) {
  platform::storeLE(bytes, offset, word);
}

// Coded bytes as the file holds them, into the in-memory form: little-endian words in the
// current run form (the oldest versions store the run length, not the length minus one).
void toCurrentForm(const RasterFileHandle& handle, std::span<std::uint8_t> coded) {
  // Three-byte samples are big-endian in both the file and memory, so they are left as they are.
  // Word-coded bytes are loaded in the file's byte order and stored back little-endian, which is
  // what wordAt and DecodeSamples read.
  const SampleForm form = RasterSampleForm(handle);
  if (form == SampleForm::kThreeBytes) return;
  const std::size_t words = coded.size() / 2;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint16_t word = load16(coded, 2 * i, handle.swapped);
    // Example with b = 8: legacy word 0x0305 (run 3, value 5) becomes 0x0205. A legacy run of 0 is
    // kept as 0, so it still reads as one sample.
    if (form == SampleForm::kRunLength && handle.legacyRuns()) {
      const int b = bits(handle);
      const std::uint16_t run = word >> b;
      const std::uint16_t value = word & static_cast<std::uint16_t>((1u << b) - 1);
      word = static_cast<std::uint16_t>((run > 0 ? run - 1 : 0) << b | value);
    }
    putWord(coded, 2 * i, word);
  }
}

bool lineInRange(const RasterFileHandle& handle, int line) {
  // Lines are read only from files opened for reading, and only within 0 .. height − 1.
  return !handle.writing && line >= 0 && line < handle.header.height;
}

// Version 1: steps over line `from` block by block and notes where the next line begins.
bool walkLine(RasterFileHandle& handle, std::size_t from) {
  // Each block starts with a 2-byte length, so a line's end is found only by reading every block's
  // prefix.
  std::uint64_t offset = handle.lineOffsets[from];
  for (std::size_t block = 0; block < handle.blocksPerLine; ++block) {
    std::array<std::uint8_t, 2> length{};
    if (!handle.readAt(offset, length)) return false;
    offset += 2 + load16(length, 0, handle.swapped);
  }
  handle.lineOffsets[from + 1] = offset;
  // knownLines counts lines whose start is known, so knowing line from+1's start makes it from+2.
  handle.knownLines = std::max(handle.knownLines, from + 2);
  return true;
}

int readVersion1Line(RasterFileHandle& handle, std::size_t line, std::span<std::uint8_t> buffer) {
  // Lines are walked one at a time from the last known start until this line's start is known.
  // linesWalked counts these steps for RasterLinesWalked.
  while (handle.knownLines <= line) {
    if (!walkLine(handle, handle.knownLines - 1)) return -1;
    ++handle.linesWalked;
  }
  std::uint64_t offset = handle.lineOffsets[line];
  std::size_t end = 0;
  for (std::size_t block = 0; block < handle.blocksPerLine; ++block) {
    std::array<std::uint8_t, 2> stored{};
    if (!handle.readAt(offset, stored)) return -1;
    const std::size_t length = load16(stored, 0, handle.swapped);
    // Blocks after an odd-length block begin one byte later so their words start at even offsets.
    // Example: lengths 5 then 4 place the blocks at 0 and 6, and the returned length is 10,
    // counting the gap byte.
    const std::size_t at = (end + 1) & ~std::size_t{1};  // every block starts on a word
    if (at + length > buffer.size()) return fail(), -1;
    if (!handle.readAt(offset + 2, buffer.subspan(at, length))) return -1;
    offset += 2 + length;
    end = at + length;
  }
  // Recording the next line's start lets a read of the following line skip the walk.
  handle.lineOffsets[line + 1] = offset;
  handle.knownLines = std::max(handle.knownLines, line + 2);
  return static_cast<int>(end);
}

// Fills `samples` from run-length words; false when the runs reach past the samples.
template <class Sample>
bool decodeRuns(const RasterFileHandle& handle, std::span<const std::uint8_t> coded, std::span<Sample> samples) {
  const int b = bits(handle);
  const std::uint32_t mask = valueMask(handle);
  std::size_t at = 0;
  // An odd trailing byte is ignored. Runs from consecutive blocks simply continue, because each
  // block holds whole words.
  for (std::size_t offset = 0; offset + 2 <= coded.size(); offset += 2) {
    const std::uint16_t word = wordAt(coded, offset);
    const auto value = static_cast<Sample>(word & mask);
    // Example with b = 8: word 0x0305 gives a run of 4 samples of value 5.
    const std::size_t run = static_cast<std::size_t>(word >> b) + 1;
    const std::size_t kept = std::min(run, samples.size() - at);
    std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(at), kept, value);
    at += kept;
    // A run that overshoots the width still fills the samples up to the end before the line is
    // reported damaged.
    if (kept < run) return false;
  }
  // Samples the runs do not reach read as zero.
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end(), Sample{0});
  return true;
}

// Encodes run-length words from samples of any width into `out`; the byte length.
template <class Sample>
int encodeRuns(const RasterFileHandle& handle, std::span<std::uint8_t> out, std::span<const Sample> samples) {
  const int b = bits(handle);
  const std::uint32_t valueBits = (1u << b) - 1;
  // Longest run that (run − 1) can hold in the 16 − b high bits. Example with b = 12: at most 16
  // per word, so a run of 40 becomes words of 16, 16 and 8.
  const std::size_t longestRun = std::size_t{1} << (16 - b);
  std::size_t length = 0;
  for (std::size_t i = 0; i < samples.size();) {
    const std::uint32_t value = static_cast<std::uint32_t>(samples[i]) & valueBits;
    std::size_t end = i + 1;
    while (end < samples.size() && (static_cast<std::uint32_t>(samples[end]) & valueBits) == value) ++end;
    for (std::size_t run = end - i; run > 0;) {
      const std::size_t taken = std::min(run, longestRun);
      if (length + 2 > out.size()) return fail(ERANGE), -1;
      putWord(out, length, static_cast<std::uint16_t>(value | (taken - 1) << b));
      length += 2;
      run -= taken;
    }
    i = end;
  }
  return static_cast<int>(length);
}

bool readyToWrite(const RasterFileHandle& handle, std::size_t blocks) {
  // Lines are written only after the info, and never past blocksPerLine × height blocks in all.
  // The product is taken in 64 bits.
  return handle.writing && handle.infoWritten &&
         handle.blocksWritten + blocks <= handle.blocksPerLine * static_cast<std::uint64_t>(handle.header.height);
}

// Writes coded blocks lying one after another in `coded`, with their lengths.
int writeBlocks(RasterFileHandle& handle, std::span<const std::uint8_t> coded, std::span<const std::size_t> lengths) {
  if (!readyToWrite(handle, lengths.size())) return fail(EINVAL), -1;
  for (std::size_t length : lengths)
    if (length > 0xFFFF) return fail(EINVAL), -1;
  // The first block written reserves the table area at the current position before any line data.
  if (handle.pending && !BeginLineData(handle)) return -1;
  if (!handle.writeHere(coded)) return -1;
  for (std::size_t length : lengths) handle.blockLengths.push_back(static_cast<std::uint16_t>(length));
  handle.blocksWritten += lengths.size();
  return 0;
}

template <class Sample>
int writeLine(RasterFileHandle& handle, std::span<const Sample> samples) {
  if (!readyToWrite(handle, handle.blocksPerLine) || samples.size() < static_cast<std::size_t>(handle.header.width))
    return fail(EINVAL), -1;
  std::vector<std::size_t> lengths;
  std::size_t end = 0;
  std::size_t first = 0;
  for (std::size_t block = 0; block < handle.blocksPerLine; ++block) {
    // Blocks are encoded back to back into lineBuffer. Each block gets the rest of the buffer, so
    // a line whose coding outgrows it fails with ERANGE. Samples past the width are ignored.
    const std::size_t count = samplesInBlock(handle, block);
    const std::span<std::uint8_t> out = std::span(handle.lineBuffer).subspan(end);
    int length = 0;
    if constexpr (std::is_same_v<Sample, std::uint16_t>)
      length = EncodeBlock16(handle, out, samples.subspan(first, count));
    else
      length = EncodeBlock(handle, out, samples.subspan(first, count));
    if (length < 0) return -1;
    lengths.push_back(static_cast<std::size_t>(length));
    end += static_cast<std::size_t>(length);
    first += count;
  }
  return writeBlocks(handle, std::span(handle.lineBuffer).first(end), lengths);
}

}  // namespace

// Under 16 bits runs are used. 16 bits, or 17 with formFlags 0, gives 2-byte words. Anything else
// gives 3-byte samples.
SampleForm RasterSampleForm(const RasterFileHandle& handle) {
  const int b = bits(handle);
  if (b < 16) return SampleForm::kRunLength;
  if (b == 16 || (b == 17 && handle.header.formFlags == 0)) return SampleForm::kWord;
  return SampleForm::kThreeBytes;
}

// Read-only views of the handle's line state.
std::size_t RasterBlocksPerLine(const RasterFileHandle& handle) { return handle.blocksPerLine; }
std::size_t RasterLineBufferLength(const RasterFileHandle& handle) { return handle.lineBufferLength(); }
std::size_t RasterLinesWalked(const RasterFileHandle& handle) { return handle.linesWalked; }

// Changes only how later reads mask values; encoding ignores it.
void SetSampleMask(RasterFileHandle& handle, bool masked) { handle.sampleMask = masked; }

bool LoadLineTables(RasterFileHandle& handle) {
  // The tables are built once; pending stays set until they load.
  if (!handle.pending) return true;
  const auto height = static_cast<std::size_t>(handle.header.height);
  const RasterDirectoryEntry* lineEntry = handle.entry(kLineOffsetsTag);
  const RasterDirectoryEntry* lengthEntry = handle.entry(kBlockLengthsTag);
  // Both tables must lie in the file before a table as long as the height is made.
  if (handle.version != 1 &&
      (!lineEntry || !lengthEntry || lineEntry->count < height || lineEntry->elementSize != 4 ||
       lengthEntry->elementSize != 2 || lengthEntry->count < height * handle.blocksPerLine ||
       !handle.inside(lineEntry->offset, height * 4) ||
       !handle.inside(lengthEntry->offset, height * handle.blocksPerLine * 2)))
    return fail();
  std::vector<std::uint64_t> offsets(height + 1, 0);
  offsets[0] = handle.firstLineOffset;
  if (handle.version != 1) {
    std::vector<std::uint8_t> table(height * 4);
    if (!handle.readAt(lineEntry->offset, table)) return false;
    // Only the start of each line is stored in the file. The last line's end is found from the
    // last row of the block-length table: the sum of that line's block lengths added to its start.
    for (std::size_t line = 0; line < height; ++line) offsets[line] = load32(table, 4 * line, handle.swapped);
    std::vector<std::uint8_t> lastLine(handle.blocksPerLine * 2);
    if (!handle.readAt(lengthEntry->offset + (height - 1) * handle.blocksPerLine * 2, lastLine)) return false;
    std::uint64_t sum = 0;
    for (std::size_t block = 0; block < handle.blocksPerLine; ++block) sum += load16(lastLine, 2 * block, handle.swapped);
    offsets[height] = offsets[height - 1] + sum;
  }
  handle.lineOffsets = std::move(offsets);
  handle.knownLines = 1;
  // Reading decodes into this buffer, sized width × 3 + 600 bytes.
  handle.lineBuffer.assign(handle.lineBufferLength(), 0);
  handle.pending = false;
  return true;
}

bool BeginLineData(RasterFileHandle& handle) {
  const std::uint64_t height = static_cast<std::uint64_t>(handle.header.height);
  const std::uint64_t lineTable = handle.position;
  // Layout from the current position: line table, then block-length table, then lines. Example:
  // height 100, 3 blocks per line, position 1000 gives tables at 1000 and 1400, and the first line
  // at 2000.
  const std::uint64_t lengthTable = lineTable + height * 4;
  const std::uint64_t firstLine = lengthTable + height * handle.blocksPerLine * 2;
  // The two table entries need room in the directory, and offsets are stored as 32 bits, so the
  // first line must fit in 32 bits.
  if (handle.directory.size() + 2 > kMaxDirectoryEntries) return fail(ENOSPC);
  if (firstLine > std::numeric_limits<std::uint32_t>::max()) return fail(EFBIG);
  // The tables are filled in when the file is closed; until then the area reads as zeros.
  if (!handle.seekTo(firstLine)) return false;
  handle.directory.push_back({kLineOffsetsTag, static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(lineTable), 4});
  handle.directory.push_back({kBlockLengthsTag, static_cast<std::uint32_t>(height * handle.blocksPerLine),
                              static_cast<std::uint32_t>(lengthTable), 2});
  handle.firstLineOffset = firstLine;
  handle.blockLengths.reserve(static_cast<std::size_t>(height * handle.blocksPerLine));
  handle.pending = false;
  return true;
}

int ReadRawLine(RasterFileHandle& handle, int line, std::span<std::uint8_t> buffer) {
  if (!lineInRange(handle, line)) return fail(EINVAL), -1;
  if (!LoadLineTables(handle)) return -1;
  // A line is never read into more than lineBufferLength bytes, whatever the caller's buffer.
  const std::span<std::uint8_t> room = buffer.first(std::min(buffer.size(), handle.lineBufferLength()));
  int length = 0;
  if (handle.version == 1) {
    length = readVersion1Line(handle, static_cast<std::size_t>(line), room);
  } else {
    const std::uint64_t begin = handle.lineOffsets[static_cast<std::size_t>(line)];
    const std::uint64_t end = handle.lineOffsets[static_cast<std::size_t>(line) + 1];
    // A line is the bytes between its start and the next line's start. A reversed or over-long
    // span means a damaged file.
    if (end < begin || end - begin > room.size()) return fail(), -1;
    length = static_cast<int>(end - begin);
    if (!handle.readAt(begin, room.first(static_cast<std::size_t>(length)))) return -1;
  }
  if (length < 0) return -1;
  toCurrentForm(handle, room.first(static_cast<std::size_t>(length)));
  return length;
}

int DecodeSamples(const RasterFileHandle& handle, std::span<const std::uint8_t> coded, std::span<std::int32_t> samples) {
  const auto width = static_cast<std::size_t>(handle.header.width);
  if (samples.size() < width) return fail(EINVAL), -1;
  // Only the first width samples are written; the rest of the caller's span is untouched.
  samples = samples.first(width);
  const SampleForm form = RasterSampleForm(handle);
  if (form == SampleForm::kRunLength) return decodeRuns(handle, coded, samples) ? 0 : (fail(), -1);

  const std::uint32_t mask = valueMask(handle);
  const std::size_t sampleLength = form == SampleForm::kWord ? 2 : 3;
  const std::size_t count = coded.size() / sampleLength;
  // Fixed-size samples must not outnumber the width. A partial trailing sample is ignored and the
  // samples beyond the count are zeroed.
  if (count > width) return fail(), -1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = coded.data() + i * sampleLength;
    // Word samples are little-endian after toCurrentForm; three-byte samples are big-endian.
    const std::uint32_t value = form == SampleForm::kWord ? (at[0] | at[1] << 8) : (at[0] << 16 | at[1] << 8 | at[2]);
    samples[i] = static_cast<std::int32_t>(value & mask);
  }
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(count), samples.end(), 0);
  return 0;
}

int ReadRasterLine(RasterFileHandle& handle, int line, std::span<std::int32_t> samples) {
  if (samples.size() < static_cast<std::size_t>(handle.header.width)) return fail(EINVAL), -1;
  if (!lineInRange(handle, line) || !LoadLineTables(handle)) return -1;
  // ReadRawLine repeats the range and table checks, and leaves the coded line in lineBuffer for
  // decoding in place.
  const int length = ReadRawLine(handle, line, handle.lineBuffer);
  if (length < 0) return -1;
  return DecodeSamples(handle, std::span(handle.lineBuffer).first(static_cast<std::size_t>(length)), samples);
}

int ReadRasterLine16(RasterFileHandle& handle, int line, std::span<std::uint16_t> samples) {
  const auto width = static_cast<std::size_t>(handle.header.width);
  // Only run-length samples, under 16 bits, are read into 16-bit samples.
  if (RasterSampleForm(handle) != SampleForm::kRunLength || samples.size() < width) return fail(EINVAL), -1;
  if (!lineInRange(handle, line) || !LoadLineTables(handle)) return -1;
  const int length = ReadRawLine(handle, line, handle.lineBuffer);
  if (length < 0) return -1;
  return decodeRuns(handle, std::span(handle.lineBuffer).first(static_cast<std::size_t>(length)), samples.first(width))
             ? 0
             : (fail(), -1);
}

int ReadNextBlock(RasterFileHandle& handle, std::span<std::uint8_t> buffer, std::size_t byteLength) {
  if (handle.writing) return fail(EBADF), -1;
  // The first call starts at the first line, and each later call continues where the last block
  // ended.
  if (!handle.blockReadingStarted) {
    handle.nextBlockOffset = handle.firstLineOffset;
    handle.blockReadingStarted = true;
  }
  std::uint64_t offset = handle.nextBlockOffset;
  // Version 1 blocks carry their own length prefix, which replaces the caller's byteLength. Other
  // versions rely on the caller's length, which can come from the block-length table.
  if (handle.version == 1) {
    std::array<std::uint8_t, 2> stored{};
    if (!handle.readAt(offset, stored)) return -1;
    byteLength = load16(stored, 0, handle.swapped);
    offset += 2;
  }
  // A block longer than the caller's buffer or the line buffer is treated as a damaged file.
  if (byteLength > buffer.size() || byteLength > handle.lineBufferLength()) return fail(), -1;
  const std::span<std::uint8_t> block = buffer.first(byteLength);
  if (!handle.readAt(offset, block)) return -1;
  handle.nextBlockOffset = offset + byteLength;
  toCurrentForm(handle, block);
  return static_cast<int>(byteLength);
}

int EncodeBlock(const RasterFileHandle& handle, std::span<std::uint8_t> out, std::span<const std::int32_t> samples) {
  const SampleForm form = RasterSampleForm(handle);
  if (form == SampleForm::kRunLength) return encodeRuns(handle, out, samples);
  const std::size_t sampleLength = form == SampleForm::kWord ? 2 : 3;
  if (samples.size() * sampleLength > out.size()) return fail(ERANGE), -1;
  std::uint8_t* at = out.data();
  for (std::int32_t sample : samples) {
    const auto value = static_cast<std::uint32_t>(sample);
    // Three-byte samples are written big-endian and words little-endian. Bits above 24 or 16 are
    // dropped.
    if (form == SampleForm::kThreeBytes) {
      *at++ = static_cast<std::uint8_t>(value >> 16);
      *at++ = static_cast<std::uint8_t>(value >> 8);
      *at++ = static_cast<std::uint8_t>(value);
    } else {
      *at++ = static_cast<std::uint8_t>(value);
      *at++ = static_cast<std::uint8_t>(value >> 8);
    }
  }
  return static_cast<int>(samples.size() * sampleLength);
}

int EncodeBlock16(const RasterFileHandle& handle, std::span<std::uint8_t> out, std::span<const std::uint16_t> samples) {
  if (RasterSampleForm(handle) != SampleForm::kRunLength) return fail(EINVAL), -1;
  return encodeRuns(handle, out, samples);
}

int WriteRasterLine(RasterFileHandle& handle, std::span<const std::int32_t> samples) {
  return writeLine(handle, samples);
}

int WriteRasterLine16(RasterFileHandle& handle, std::span<const std::uint16_t> samples) {
  // 16-bit samples are accepted only in run-length form, matching ReadRasterLine16.
  if (RasterSampleForm(handle) != SampleForm::kRunLength) return fail(EINVAL), -1;
  return writeLine(handle, samples);
}

int WriteEncodedLine(RasterFileHandle& handle, std::span<const std::uint8_t> coded) {
  // The caller gives a whole line already in the in-memory form: little-endian words, with runs
  // stored as length minus one.
  if (!readyToWrite(handle, handle.blocksPerLine)) return fail(EINVAL), -1;
  std::vector<std::size_t> lengths;
  const SampleForm form = RasterSampleForm(handle);
  if (form != SampleForm::kRunLength) {
    // Fixed-size samples: the blocks are cut where the samples say.
    const std::size_t sampleLength = form == SampleForm::kWord ? 2 : 3;
    for (std::size_t block = 0; block < handle.blocksPerLine; ++block)
      lengths.push_back(samplesInBlock(handle, block) * sampleLength);
    // The coded line must hold exactly width samples.
    if (coded.size() != static_cast<std::size_t>(handle.header.width) * sampleLength) return fail(EINVAL), -1;
    return writeBlocks(handle, coded, lengths);
  }

  // Run-length words are cut again wherever a run crosses a block boundary; a run longer
  // than a block (possible below 6 sample bits) is cut at every boundary it crosses.
  if (coded.size() % 2 != 0) return fail(EINVAL), -1;
  const int b = bits(handle);
  const std::uint16_t valueBits = static_cast<std::uint16_t>((1u << b) - 1);
  std::vector<std::uint8_t> recut;
  recut.reserve(coded.size() + 4 * handle.blocksPerLine);
  std::size_t block = 0;
  std::size_t inBlock = 0;
  std::size_t blockStart = 0;
  // Each block must end on a word, so it decodes on its own. Example: a run of 10 that starts 4
  // samples before block 0's end becomes a run of 4 ending block 0 and a run of 6 opening block 1.
  for (std::size_t offset = 0; offset < coded.size(); offset += 2) {
    const std::uint16_t word = wordAt(coded, offset);
    const std::uint16_t value = word & valueBits;
    for (std::size_t run = static_cast<std::size_t>(word >> b) + 1; run > 0;) {
      if (block == handle.blocksPerLine) return fail(EINVAL), -1;  // more samples than the width
      // A run never goes past the room left in the current block.
      const std::size_t taken = std::min(run, samplesInBlock(handle, block) - inBlock);
      recut.push_back(0);
      recut.push_back(0);
      putWord(recut, recut.size() - 2, static_cast<std::uint16_t>(value | (taken - 1) << b));
      inBlock += taken;
      run -= taken;
      // When a block fills, its byte length is recorded and counting starts again for the next
      // block.
      if (inBlock == samplesInBlock(handle, block)) {
        lengths.push_back(recut.size() - blockStart);
        blockStart = recut.size();
        inBlock = 0;
        ++block;
      }
    }
  }
  if (block != handle.blocksPerLine) return fail(EINVAL), -1;  // fewer samples than the width
  return writeBlocks(handle, recut, lengths);
}

int WriteRawBlock(RasterFileHandle& handle, std::span<const std::uint8_t> block) {
  const std::size_t length = block.size();
  // One block of any content, up to 0xFFFF bytes, is counted as one of the line's blocks; its
  // samples are not checked.
  return writeBlocks(handle, block, std::span(&length, 1));
}
