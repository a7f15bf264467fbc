// heron_driver's job stream, printed into a file standing for the parallel port and read
// back: the PJL header per settings, the raster planes per line with their dots in the
// head order, both PackBits encoders, the job type's channels, the page end per copy, and
// the records and pages that are refused, with their reasons.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_plugin.h"
#include "drivers/heron_driver/heron_queue_texts.h"
#include "drivers/heron_driver/rtl_commands.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "tests/drivers/heron_driver/heron_test_support.h"
#include "tests/drivers/heron_driver/rtl_stream_decoder.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/queue_text_match.h"
#include "tests/support/scratch_folder.h"

namespace {

using heron::RecordBytes;
using heron_test::Row;
namespace field = heron::field;

// A plug-in whose parallel port is a file.
struct FileJob {
  // The folder is declared before `file` so that it exists when `file` is initialized from
  // `folder.path()`, since members are initialized in declaration order.
  test_support::ScratchFolder folder;
  std::filesystem::path file = folder.path() / "lpt1.prn";
  std::unique_ptr<heron::HeronPlugin> plugin;

  // Both switch values pass straight into `JobSwitches`. Every job gets the same ring of 3 slots
  // and a port that is this test's own file.
  explicit FileJob(std::uint32_t packBits = 1, std::uint32_t multiThread = 0) {
    // Opening and flushing an ofstream creates or truncates the file. Every job therefore starts
    // from an empty port file, and a refused job leaves it empty.
    std::ofstream(file).flush();
    heron::HeronEnvironment environment;
    environment.port.parallelDevice = file.string();
    environment.switches = heron::JobSwitches{packBits, multiThread};
    environment.ringSlots = 3;
    plugin = std::make_unique<heron::HeronPlugin>(environment);
  }

  // Prints one page and expects `GetPrinterStatus` to give 1, then decodes every byte the port
  // file holds. On a decode failure the test is marked failed and an empty `DecodedStream` is
  // returned.
  heron_test::DecodedStream Print(const heron_test::PageRun& run, heron_test::PageResult* kept = nullptr) {
    heron_test::PageResult result = heron_test::PrintPage(*plugin, run);
    EXPECT_EQ(result.status, 1);
    // Callers that check the dot counts need the queue record, so the whole result is copied out.
    if (kept != nullptr) *kept = result;
    platform::Result<heron_test::DecodedStream> decoded = heron_test::DecodeStream(heron_test::ReadFileBytes(file));
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? *decoded : heron_test::DecodedStream{};
  }
};

// Starts from the model's default record and overwrites five setting bytes. Each int is cut to a
// byte, so a value above 255 wraps.
RecordBytes Record(std::string_view model, int resolution, int passes, int dotSize, int density, int speed) {
  RecordBytes record = heron::DefaultRecord(model);
  record[field::kResolution] = static_cast<std::uint8_t>(resolution);
  record[field::kPasses] = static_cast<std::uint8_t>(passes);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize);
  record[field::kDensity] = static_cast<std::uint8_t>(density);
  record[field::kCarriageSpeed] = static_cast<std::uint8_t>(speed);
  return record;
}

// Each case prints an empty page and checks the PJL SET values the decoder collected against what
// the record's settings call for.
TEST(HeronStream, HeaderFollowsTheSettings) {
  struct Case {
    int resolution, passes, dotSize, density, speed;
    const char *scan, *feed, *bits, *dotType, *dotSizeText, *scanSpeed;
    const char* passesPerLine;  // null: no such line
  };
  // The first five columns go into the record; the rest are the expected SET values. In these
  // cases a passes field of 0 yields no PASSESPERLINE line, while passes 4 at resolution index 2
  // shows as "2".
  const Case cases[] = {
      {0, 0, heron::kLarge, heron::kStandard, 0, "360", "360", "1", "1", "L", "1000", nullptr},
      {15, 3, heron::kLarge, heron::kStandard, 0, "1440", "1440", "1", "1", "L", "450", "3"},
      {2, 4, heron::kMedium, heron::kHigh, 3, "360", "720", "1", "5", "M", "700", "2"},
      // 3 passes are not offered at 450x540: the value 0 and no speed, without a fault.
      {4, 3, heron::kSmall, heron::kLow, 0, "450", "540", "1", "2", "S", "0", "0"},
      {12, 0, heron::kVariable, heron::kUltraLow, 7, "720", "360", "2", "3", "SML", "300", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    // A fresh plug-in and port file for each case, so each stream holds only its own job.
    FileJob job;
    driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
    // No rows are given, so the stream holds only the header, the raster start and end, and the
    // page end.
    heron_test::PageRun run{Record("Roland SJ-740", c.resolution, c.passes, c.dotSize, c.density, c.speed),
                            separation.data.get(), 20, {}};
    const heron_test::DecodedStream stream = job.Print(run);
    EXPECT_EQ(stream.set.at("SCANRESOLUTION"), c.scan);
    EXPECT_EQ(stream.set.at("FEEDRESOLUTION"), c.feed);
    EXPECT_EQ(stream.set.at("BITSPERPIXEL"), c.bits);
    EXPECT_EQ(stream.set.at("DOTTYPE"), c.dotType);
    EXPECT_EQ(stream.set.at("DOTSIZEDEFINITION"), c.dotSizeText);
    EXPECT_EQ(stream.set.at("SCANSPEED"), c.scanSpeed);
    EXPECT_EQ(stream.set.count("PASSESPERLINE"), c.passesPerLine != nullptr ? 1u : 0u);
    if (c.passesPerLine != nullptr) {
      EXPECT_EQ(stream.set.at("PASSESPERLINE"), c.passesPerLine);
    }
    EXPECT_EQ(stream.set.at("BIDIRECTION"), "OFF");
    EXPECT_EQ(stream.set.at("OVERPRINT"), "1");
    EXPECT_EQ(stream.width, 20);
    // Compression 2 follows from `FileJob`'s default PackBits switch of 1.
    EXPECT_EQ(stream.compression, 2);
    EXPECT_EQ(stream.planes, 6);
    EXPECT_TRUE(stream.rasterEnded);
    // `PageRun`'s default copy count of 1 makes this the last copy, which ends with a reset.
    EXPECT_EQ(stream.end, heron_test::PageEnd::kReset);
  }
}

// Calls the speed rule directly, without a job, for settings where it finds a speed and where it
// finds none.
TEST(HeronStream, ScanSpeedIsZeroWhereTheRuleFindsNone) {
  struct Case {
    int resolution, passes, dotSize, speedIndex;
    int speed;
  };
  // The last case uses `kResolutionCount`, one past the last resolution index. Like the other zero
  // rows, it must give 0 rather than fail.
  const Case cases[] = {
      {0, 0, heron::kLarge, 0, 1000},
      {15, 3, heron::kLarge, 0, 450},
      {15, 8, heron::kLarge, 0, 1000},
      {15, 8, heron::kVariable, 0, 840},  // 2 bits per pixel: twice the dot rate
      {3, 0, heron::kLarge, 0, 0},        // 450 dpi over 4 passes is no whole number
      {2, 1, heron::kLarge, 0, 0},        // 1 pass is not offered: a passes value of 0
      {0, 7, heron::kLarge, 0, 0},        // 7 passes are offered nowhere
      {heron::kResolutionCount, 0, heron::kLarge, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(heron::ScanSpeed(c.resolution, c.passes, c.dotSize, heron::kStandard, c.speedIndex), c.speed)
        << c.resolution << " " << c.passes;
}

// For each job type, checks the JOBTYPE line and which channels reach the planes.
TEST(HeronStream, JobTypeLinesAndChannels) {
  struct Case {
    int jobType;
    const char* jobTypeValue;  // null: no job-type line
    std::vector<bool> planeHasData;  // channel c inked in its own line c
  };
  // Job type 0 has no JOBTYPE line and keeps every channel. Job type 9 also has no line, and its
  // lines carry no data at all.
  const Case cases[] = {
      {0, nullptr, {true, true, true, true, true, true}},
      {1, "W", {false, false, false, false, true, false}},
      {3, "CMYK", {true, true, true, true, false, false}},
      {7, "CMYKGL", {true, true, true, true, false, true}},
      {9, nullptr, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobType);
    FileJob job;
    driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
    // The job type is the fifth `PageRun` field, after the empty rows.
    heron_test::PageRun run{heron::DefaultRecord("Roland SJ-740"), separation.data.get(), 24, {}, c.jobType};
    // Row c inks only channel c, so decoded line c can carry data only in plane c.
    for (int channel = 0; channel < 6; ++channel) run.rows.push_back(heron_test::InkedRow(24, 6, channel));
    const heron_test::DecodedStream stream = job.Print(run);
    const auto jobType = stream.set.find("JOBTYPE");
    // This is an ASSERT so that `jobType->second` is never read from the end iterator.
    ASSERT_EQ(jobType != stream.set.end(), c.jobTypeValue != nullptr);
    if (c.jobTypeValue != nullptr) {
      EXPECT_EQ(jobType->second, c.jobTypeValue);
    }
    if (c.jobType == 7) {
      // For job type 7, the fourth PJL line must carry this nozzle mask.
      EXPECT_TRUE(stream.pjlLines[3].starts_with("@PJL SET NOZZLEMASK = /H1A:1-90/"));
    }
    // Lines whose channels the job type leaves out are planes without data, never the
    // blank-line command.
    ASSERT_EQ(stream.lines.size(), 6u);
    for (int channel = 0; channel < 6; ++channel) {
      const heron_test::DecodedLine& line = stream.lines[static_cast<std::size_t>(channel)];
      EXPECT_FALSE(line.blank);
      for (int plane = 0; plane < 6; ++plane)
        EXPECT_EQ(!line.planes[static_cast<std::size_t>(plane)].empty(),
                  plane == channel && c.planeHasData[static_cast<std::size_t>(channel)])
            << "line " << channel << " plane " << plane;
    }
  }
}

// Every model group with each PackBits switch and the sender on and off: the planes decode
// to the dots the statistics counted, in the record's head order.
TEST(HeronStream, PlanesCarryTheCountedDotsInHeadOrder) {
  struct Case {
    const char* model;
    std::uint32_t packBits;
    std::uint32_t multiThread;
    int dotSize;
  };
  // Four models, each with a different combination of PackBits switch (0, 1 or 2), sender thread
  // and dot size.
  const Case cases[] = {
      {"Roland SJ-745", 0, 0, heron::kLarge},     {"Roland FP-740.4C", 1, 0, heron::kVariable},
      {"Roland XJ-640", 2, 1, heron::kSmall},     {"Roland LEC-330", 1, 1, heron::kVariable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RecordBytes record = Record(c.model, 0, 0, c.dotSize, 0, 0);
    // The channel count is read from the record itself, so the head order, the separation and the
    // rows all match the model.
    const int channels = ConstDevmodeView(std::span<const std::uint8_t>(record)).channelCount();
    // Planes in reverse channel order.
    for (int plane = 0; plane < channels; ++plane)
      record[field::kHeadOrder + static_cast<std::size_t>(plane)] = static_cast<std::uint8_t>(channels - 1 - plane);
    FileJob job(c.packBits, c.multiThread);
    driver_test::TestSeparation separation = driver_test::MakeSeparation(channels);
    // At 1 bit per pixel, 301 pixels fill 37 bytes plus 5 bits. At 2 bits they fill 602 bits,
    // which is 75 bytes plus 2 bits.
    constexpr int kWidth = 301;  // a partial last byte
    heron_test::PageRun run{record, separation.data.get(), kWidth, {}};
    // An all-zero first row must come out as the blank-line command, not as planes.
    run.rows.push_back(Row(static_cast<std::size_t>(kWidth * channels), 0));
    // Eight inked rows cycle through the channels with values 90, 110, …, 230. The varying values
    // can land on different levels when the dot size is variable.
    for (int line = 0; line < 8; ++line)
      run.rows.push_back(heron_test::InkedRow(kWidth, channels, line % channels, static_cast<std::uint8_t>(90 + 20 * line)));
    heron_test::PageResult result;
    const heron_test::DecodedStream stream = job.Print(run, &result);
    // Both PackBits switch values 1 and 2 declare compression 2; only 0 sends the planes unpacked.
    EXPECT_EQ(stream.compression, c.packBits != 0 ? 2 : 0);
    ASSERT_EQ(stream.lines.size(), run.rows.size());
    EXPECT_TRUE(stream.lines[0].blank);
    const int bits = c.dotSize == heron::kVariable ? 2 : 1;
    // `dots[channel][level]` has four levels because 2 bits per pixel give levels 0 to 3. Level 0
    // is counted but never compared.
    std::vector<std::vector<long>> dots(static_cast<std::size_t>(channels), std::vector<long>(4, 0));
    for (std::size_t line = 1; line < stream.lines.size(); ++line) {
      const int inked = static_cast<int>(line - 1) % channels;
      for (int plane = 0; plane < channels; ++plane) {
        const std::vector<std::uint8_t>& data = stream.lines[line].planes[static_cast<std::size_t>(plane)];
        const int channel = channels - 1 - plane;
        EXPECT_EQ(!data.empty(), channel == inked) << "line " << line << " plane " << plane;
        if (data.empty()) continue;
        for (int level : heron_test::PixelLevels(data, kWidth, bits)) ++dots[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)];
      }
    }
    // The plug-in wrote its dot counts into the queue record handed to it at page end. They are
    // decoded here from that record.
    const DotStatistics statistics =
        QueueEntry::decode(std::span<const std::uint8_t, QueueEntry::kSize>(result.entry.data(), QueueEntry::kSize))
            .statistics;
    // Variable dots give 3 inked levels, a fixed dot size gives 1. Only levels 1 to `levelCount`
    // are compared.
    EXPECT_EQ(statistics.levelCount, bits == 2 ? 3 : 1);
    for (int channel = 0; channel < channels; ++channel)
      for (int level = 1; level <= statistics.levelCount; ++level)
        EXPECT_EQ(statistics.dotCounts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)],
                  dots[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)])
            << "channel " << channel << " level " << level;
    EXPECT_GT(dots[0][1], 0);
  }
}

// The two encoders may emit different byte streams for the same input. Each case fixes both
// outputs, and the random trials check that both unpack back to their input within the bound.
TEST(HeronStream, PackBitsEncodersCutRunsTheirOwnWay) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    Bytes input;
    Bytes streaming;
    Bytes runScanning;
  };
  // 130 equal bytes exceed the longest PackBits run of 128, and 130 distinct bytes exceed the
  // longest literal of 128, so each must be split.
  Bytes longRun(130, 7);
  Bytes longLiteral(130);
  for (std::size_t i = 0; i < longLiteral.size(); ++i) longLiteral[i] = static_cast<std::uint8_t>(i);
  // Builds one literal: a header of count-1 followed by the bytes of `longLiteral` from `from`.
  auto literal = [&](std::size_t from, std::size_t count) {
    Bytes out{static_cast<std::uint8_t>(count - 1)};
    out.insert(out.end(), longLiteral.begin() + static_cast<std::ptrdiff_t>(from),
               longLiteral.begin() + static_cast<std::ptrdiff_t>(from + count));
    return out;
  };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Header n from 0 to 127 means n+1 literal bytes; 0x81 to 0xFF means 257-n copies. Traced: for
  // the long run, streaming sends 0x83 (126 copies) then 0xFD (4), which is 130. Run scanning
  // sends 0x81 (128) then a 2-byte literal, also 130. In "pair inside literals", streaming makes a
  // 2-byte run with 0xFF, while run scanning keeps all 4 bytes as one literal.
  const Case cases[] = {
      {"pair inside literals", {1, 2, 2, 3}, {0, 1, 0xFF, 2, 0, 3}, {3, 1, 2, 2, 3}},
      {"triple inside literals", {1, 3, 3, 3, 4}, {0, 1, 0xFE, 3, 0, 4}, {0, 1, 0xFE, 3, 0, 4}},
      {"pair at the end", {1, 5, 5}, {0, 1, 0xFF, 5}, {2, 1, 5, 5}},
      {"run over the end", {5, 5, 5}, {0xFE, 5}, {0xFE, 5}},
      {"long run", longRun, {0x83, 7, 0xFD, 7}, {0x81, 7, 1, 7, 7}},
      {"long literal", longLiteral, join(literal(0, 128), literal(128, 2)), join(literal(0, 128), literal(128, 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is sized to the bound, then cut to the length the encoder returns.
    Bytes out(heron::PackBitsBound(c.input.size()));
    out.resize(heron::PackBitsStreaming(c.input, out.data()));
    EXPECT_EQ(out, c.streaming);
    // Reset to the full bound, zeroed, before the second encoder writes.
    out.assign(heron::PackBitsBound(c.input.size()), 0);
    out.resize(heron::PackBitsRunScanning(c.input, out.data()));
    EXPECT_EQ(out, c.runScanning);
  }

  // Any row, however it mixes runs and literals, unpacks to itself within the bound.
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    Bytes row(1 + random() % 700);
    // About one byte in three is random and the rest are zero, so zero runs of varied lengths
    // alternate with literals.
    for (std::uint8_t& byte : row) byte = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
    for (auto encode : {heron::PackBitsStreaming, heron::PackBitsRunScanning}) {
      // Sixteen 0xAA bytes lie past the bound. The check below reads the first of them to catch a
      // write beyond the bound.
      Bytes packed(heron::PackBitsBound(row.size()) + 16, 0xAA);
      const std::size_t size = encode(row, packed.data());
      ASSERT_LE(size, heron::PackBitsBound(row.size()));
      EXPECT_EQ(packed[heron::PackBitsBound(row.size())], 0xAA);
      platform::Result<Bytes> unpacked = heron_test::UnpackBits(std::span(packed.data(), size), row.size());
      ASSERT_TRUE(unpacked) << unpacked.error();
      EXPECT_EQ(*unpacked, row);
    }
  }
}

// The copy count and index decide whether the page end moves the media back for another copy or
// resets.
TEST(HeronStream, PageEndReturnsTheMediaBeforeAnotherCopy) {
  struct Case {
    std::uint8_t copies, index;
    heron_test::PageEnd end;
  };
  // Copy 0 of 2 moves the media back; the last copy, or a single copy, resets.
  const Case cases[] = {{2, 0, heron_test::PageEnd::kMoveBack},
                        {2, 1, heron_test::PageEnd::kReset},
                        {1, 0, heron_test::PageEnd::kReset}};
  for (const Case& c : cases) {
    FileJob job;
    driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
    heron_test::PageRun run{heron::DefaultRecord("Roland SJ-540"), separation.data.get(), 8, {}};
    run.copyCount = c.copies;
    run.copyIndex = c.index;
    EXPECT_EQ(job.Print(run).end, c.end) << int{c.copies} << " " << int{c.index};
  }
}

// A record or page the printer cannot take ends the job at its first line, before a byte
// goes to the port, with the reason the queue record then shows (GetExtendedError): a
// text of the queue-text tables, not the print server's "Connection lost".
TEST(HeronStream, RefusedRecordsAndPagesEndTheJobWithTheirReason) {
  // Each case spoils one record byte or picks a bad width. The expected reason is the text
  // `GetExtendedError` must then report.
  struct Case {
    const char* what;
    std::size_t offset;  // the record byte set to `value`; 0: none
    std::uint8_t value;
    int width;
    std::string reason;  // empty: the job prints
  };
  // The first case changes nothing and must print. Every other case has one value outside what the
  // printer takes.
  const Case cases[] = {
      {"settings the printer takes", 0, 0, 48, ""},
      {"resolution", field::kResolution, 16, 48, "Unknown resolution index 16"},
      {"passes", field::kPasses, 9, 48, "Passes 9 is not 0 to 8"},
      {"dot size", field::kDotSize, 4, 48, "Unknown dot size 4"},
      {"density", field::kDensity, 4, 48, "Unknown density 4"},
      {"overprint", field::kOverprint, 3, 48, "Overprinting of 4 ink layers"},
      {"carriage speed", field::kCarriageSpeed, 8, 48, "Unknown carriage speed 8"},
      {"head order", field::kHeadOrder, 1, 48, "Head order does not place each of the 6 channels once"},
      {"record version", devmode::kRecordVersionOffset, 13, 48, "Settings record version 13 is not 14"},
      {"an empty page", 0, 0, 0, "The page has no pixels across"},
      {"a page too wide", 0, 0, 800000, "Page of 800000 pixels is wider than a raster plane holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileJob job;
    driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
    // The only line sent is one blank row of 48 pixels of 6 bytes, whatever the case's width.
    heron_test::PageRun run{heron::DefaultRecord("Roland SJ-740"), separation.data.get(), c.width, {Row(48 * 6, 0)}};
    // An offset of 0 leaves the record untouched, so byte 0 is never a case's target.
    if (c.offset != 0) run.record[c.offset] = c.value;
    const heron_test::PageResult result = heron_test::PrintPage(*job.plugin, run);
    // The status stays 1 even for a refused record. The refusal shows first as the line result: 1
    // when refused, 0 when printed.
    EXPECT_EQ(result.status, 1);
    const bool refused = !c.reason.empty();
    EXPECT_EQ(result.lineResults, std::vector<int>{refused ? 1 : 0});
    // A refused job writes nothing, so its port file stays empty; a printed job's file is not.
    EXPECT_EQ(heron_test::ReadFileBytes(job.file).empty(), refused);

    test_support::ExpectExtendedError(*job.plugin, c.reason, {heron::kHeronQueueTexts, driver_shared::kPluginCheckQueueTexts});
  }
}

}  // namespace
