// dune_driver's job stream against a simulated ZoRur: the header records and their order,
// each line's positions and data in the three dithering modes, the curves of continuous
// tone, the preview, the dot counters, the end and abort records, the block writer's
// hand-over of lines wider than its fixed headroom, and a printer that goes away or stops
// taking the page's last bytes, which never gets the rest of a page given up, and has the
// page whole when it took every byte just as the plug-in gave up; halftoned lines against
// the kernels.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drivers/dune_driver/data_port.h"
#include "drivers/dune_driver/dune_queue_texts.h"
#include "drivers/dune_driver/job_stream.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/halftone/error_diffusion.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/random/portable_random.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/drivers/dune_driver/dune_test_support.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/queue_text_match.h"
#include "tests/support/wait_for.h"

namespace {

using dune::RecordBytes;
using dune_test::Bytes;
using dune_test::DataEnd;
using dune_test::DecodedJob;
using dune_test::PrintingJob;
using dune_test::Row;
using dune_test::Rows;
namespace field = dune::field;

constexpr int kInks = 10;

RecordBytes Record(char mode, int dithering) {
  RecordBytes record = dune::DefaultRecord("MS ZoRur");
  record[field::kPrintMode] = static_cast<std::uint8_t>(mode);
  record[field::kDithering] = static_cast<std::uint8_t>(dithering);
  return record;
}

void Describe(std::vector<std::uint8_t>& entry, const std::string& name, int lines) {
  platform::storeFixedText(entry, 20, QueueEntry::kDescriptionWidth, name);
  platform::storeLE<std::int32_t>(entry, 216, lines);
}

std::int64_t DotsOf(const std::vector<std::uint8_t>& entry, int channel, int level) {
  return platform::loadLE<std::int64_t>(entry, 232 + dotstats::dotCountOffset(channel, level));
}

// Whether a stream holds the job's end, from which the printer prints the page.
bool EndsTheJob(const Bytes& stream) {
  const platform::Result<DecodedJob> decoded = dune_test::DecodeJob(stream);
  return decoded && !decoded->ends.empty();
}

TEST(DuneOutput, HeaderRecordsComeFirstInTheirOrder) {
  PrintingJob job;
  job.Ready();
  Describe(job.entry, "Flowers spring", 2);
  auto separation = driver_test::MakeSeparation(kInks);
  job.plugin->SetPrinterMode(Record('D', dune::kMatrix).data(), separation.data.get());
  job.plugin->SetJobLenght(5, 1);
  ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
  ASSERT_EQ(job.plugin->StartPrinterPage(0, 0, 16, 2, job.entry.data() + 232), 0);
  const Bytes row = Row(16, kInks, 8, 255);
  EXPECT_EQ(job.plugin->SendPrinterLine(row.data()), 0);
  EXPECT_EQ(job.plugin->SendPrinterLine(row.data()), 0);
  job.plugin->EndPrinterPage();
  platform::Result<DecodedJob> decoded = dune_test::DecodeJob(job.Received());
  ASSERT_TRUE(decoded) << decoded.error();

  const std::vector<std::string> head(decoded->order.begin(), decoded->order.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"XA", "XS", "XM", "XJ", "XY"}));
  EXPECT_EQ(decoded->order.back(), "XE");
  EXPECT_EQ(decoded->ends, std::vector<int>{0});
  EXPECT_EQ(decoded->greetingAnswer, dune::StandInGreetingResponder().Answer(job.printer.greeting()));
  EXPECT_EQ(decoded->width, 16);
  EXPECT_EQ(decoded->lines, 2);
  EXPECT_EQ(decoded->printMode, 'D');
  EXPECT_EQ(decoded->name, "Flowers spring");
  EXPECT_EQ(decoded->length, (std::int64_t{1} << 32) + 5);
  EXPECT_TRUE(decoded->curves.empty());
}

TEST(DuneOutput, MatrixLinesCarryEachPositionsChannelAndCountItsDots) {
  PrintingJob job;
  job.Ready();
  auto separation = driver_test::MakeSeparation(kInks);
  RecordBytes record = Record('A', dune::kMatrix);
  // Position 1 prints channel 9 and position 10 channel 0.
  record[dune::HeadOrderOffset(0)] = 9;
  record[dune::HeadOrderOffset(9)] = 0;
  const int width = 33;
  const DecodedJob decoded = job.Print(record, *separation.data, width, Rows(3, Row(width, kInks, 9, 255)));

  ASSERT_EQ(decoded.rows.size(), 3u);
  for (const auto& line : decoded.rows) {
    // The default record prints 10 positions: the 9th and 10th carry channels 8 and 0.
    ASSERT_EQ(line.size(), 10u);
    for (const auto& [position, data] : line) {
      ASSERT_EQ(data.size(), 17u) << position;
      int dots = 0;
      for (int x = 0; x < width; ++x) {
        const int level = dune_test::PixelLevel(data, x);
        EXPECT_LE(level, 3);
        dots += level > 0;
      }
      // Only channel 9 has ink, and it is sent at position 0.
      if (position == 0) EXPECT_EQ(dots, width);
      else EXPECT_EQ(dots, 0) << position;
    }
  }
  // Mode A declares its three levels; dots count for the ink channel, not the position.
  EXPECT_EQ(platform::loadLE<std::int32_t>(job.entry, 232), 3);
  EXPECT_EQ(platform::loadLE<std::int16_t>(job.entry, 232 + 4 + 2 * 3), 12);
  std::int64_t channel9 = 0;
  for (int level = 1; level <= 3; ++level) channel9 += DotsOf(job.entry, 9, level);
  EXPECT_EQ(channel9, 3 * width);
  for (int level = 1; level <= 3; ++level) EXPECT_EQ(DotsOf(job.entry, 0, level), 0);
}

TEST(DuneOutput, AChannelTheCalibrationDoesNotPrintLeavesAGap) {
  for (int dithering : {dune::kMatrix, dune::kContinuousTone}) {
    PrintingJob job;
    job.Ready();
    std::vector<std::int32_t> bytes{0, 1, 2, kInkNotPrinted, 3, 4, 5, 6, 7, 8};
    auto separation = driver_test::MakeSeparation(bytes, 9);
    const DecodedJob decoded =
        job.Print(Record('B', dithering), *separation.data, 8, Rows(2, Row(8, 9, 0, 100)));
    ASSERT_EQ(decoded.rows.size(), 2u);
    std::set<int> positions;
    for (const auto& [position, data] : decoded.rows[0]) positions.insert(position);
    EXPECT_EQ(positions, (std::set<int>{0, 1, 2, 4, 5, 6, 7, 8, 9})) << dithering;
  }
}

TEST(DuneOutput, AHeadLeftWithoutInkIsSkipped) {
  // Eight channels; head 1 names a channel past them ("Not used" in the settings dialog),
  // so channel 0 is printed by no head and nothing is sent at position 0.
  struct Case {
    std::uint8_t channel;
    int dithering;
  };
  const Case cases[] = {{8, dune::kMatrix}, {9, dune::kErrorDiffusion}, {255, dune::kContinuousTone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.channel) << " " << c.dithering);
    PrintingJob job;
    job.Ready();
    auto separation = driver_test::MakeSeparation(8);
    RecordBytes record = Record('A', c.dithering);
    record[devmode::kChannelCountOffset] = 8;
    record[dune::HeadOrderOffset(0)] = c.channel;
    const int width = 16;
    Rows rows{Row(width, 8, 0, 255), Row(width, 8, 3, 255)};
    const DecodedJob decoded = job.Print(record, *separation.data, width, rows);
    ASSERT_EQ(decoded.rows.size(), 2u);
    for (const auto& line : decoded.rows) {
      std::set<int> positions;
      for (const auto& [position, data] : line) positions.insert(position);
      EXPECT_EQ(positions, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    }
    EXPECT_EQ(decoded.ends, std::vector<int>{0});
    // The second line's ink reaches its head; the first line's has none.
    const std::vector<std::uint8_t>& inked = decoded.rows[1].at(3);
    if (c.dithering == dune::kContinuousTone) {
      EXPECT_EQ(inked[0], 255);
    } else {
      int dots = 0;
      for (int x = 0; x < width; ++x) dots += dune_test::PixelLevel(inked, x) > 0;
      EXPECT_GT(dots, 0);
      for (int level = 1; level <= 3; ++level) EXPECT_EQ(DotsOf(job.entry, 0, level), 0);
    }
  }
}

TEST(DuneOutput, ContinuousToneSendsCurvesAndRawValuesAndNoDots) {
  PrintingJob job;
  job.Ready();
  std::vector<std::int32_t> bytes{0, 1, kInkNotPrinted, 2, 3, 4, 5, 6, 7, 8};
  auto separation = driver_test::MakeSeparation(bytes, 9);
  Bytes row(5 * 9);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 5);
  const DecodedJob decoded = job.Print(Record('C', dune::kContinuousTone), *separation.data, 5, {row});

  // One curve per printed channel, after "XQ".
  ASSERT_EQ(decoded.curves.size(), 9u);
  EXPECT_EQ(decoded.order[5], "XQ");
  EXPECT_EQ(decoded.curves[0], dune::ContinuousToneCurve(*separation.data, 0, 3));
  EXPECT_EQ(decoded.curves[2], dune::ContinuousToneCurve(*separation.data, 3, 3));
  ASSERT_EQ(decoded.rows.size(), 1u);
  // Position 3 prints channel 3, the pixel's byte 2.
  const std::vector<std::uint8_t>& data = decoded.rows[0].at(3);
  ASSERT_EQ(data.size(), 5u);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(data[static_cast<std::size_t>(x)], row[static_cast<std::size_t>(x * 9 + 2)]);
  for (int channel = 0; channel < 10; ++channel)
    for (int level = 1; level <= 3; ++level) EXPECT_EQ(DotsOf(job.entry, channel, level), 0);
}

TEST(DuneOutput, ErrorDiffusionPrintsWithinTheModesLevels) {
  PrintingJob job;
  job.Ready();
  auto separation = driver_test::MakeSeparation(kInks);
  RecordBytes record = Record('A', dune::kErrorDiffusion);
  const int width = 64;
  const DecodedJob decoded = job.Print(record, *separation.data, width, Rows(4, Row(width, kInks, 2, 128)));
  ASSERT_EQ(decoded.rows.size(), 4u);
  int dots = 0;
  for (const auto& line : decoded.rows)
    for (int x = 0; x < width; ++x) {
      const int level = dune_test::PixelLevel(line.at(2), x);
      EXPECT_LE(level, 3);
      dots += level > 0;
    }
  EXPECT_GT(dots, 0);
}

TEST(DuneOutput, HalftonedLinesAreTheKernelsLinesThoughTheServerReusesItsRow) {
  // A line is halftoned while the server hands over the next one in the same row buffer,
  // so the plug-in works from its own copy; each line must still be the one the kernels
  // make of its own row, with its own line number and, in error diffusion, the error rows
  // and noise of the lines before it.
  // Lines wide enough that the next one is handed over while this one is halftoned.
  constexpr int kWidth = 12001;
  constexpr int kLines = 5;
  auto separation = driver_test::MakeSeparation(kInks);
  std::mt19937 random(5);
  Rows rows(kLines, Bytes(static_cast<std::size_t>(kWidth * kInks)));
  for (Bytes& row : rows)
    for (std::uint8_t& value : row) value = static_cast<std::uint8_t>(random());

  for (const int dithering : {dune::kMatrix, dune::kErrorDiffusion}) {
    SCOPED_TRACE(dithering == dune::kMatrix ? "matrix" : "error diffusion");
    const RecordBytes record = Record('A', dithering);
    PrintingJob job;
    job.Ready();
    platform::resetRandomGeneratorForTesting();
    job.plugin->SetPrinterMode(record.data(), separation.data.get());
    ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
    ASSERT_EQ(job.plugin->StartPrinterPage(0, 0, kWidth, kLines, job.entry.data() + 232), 0);
    Bytes serverRow;
    for (const Bytes& row : rows) {
      serverRow = row;
      EXPECT_EQ(job.plugin->SendPrinterLine(serverRow.data()), 0);
      std::fill(serverRow.begin(), serverRow.end(), std::uint8_t{0x5A});
    }
    job.plugin->EndPrinterPage();
    platform::Result<DecodedJob> decoded = dune_test::DecodeJob(job.Received());
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->rows.size(), static_cast<std::size_t>(kLines));

    const int channels = record[devmode::kChannelCountOffset];
    const int levels = record[devmode::kDotSettingOffset];
    platform::resetRandomGeneratorForTesting();
    ErrorDiffusionState diffusion;
    if (dithering == dune::kErrorDiffusion) {
      ASSERT_TRUE(diffusion.setUp(levels, 40000, channels, kWidth, *separation.data).ok());
    }
    for (int y = 0; y < kLines; ++y) {
      if (dithering == dune::kErrorDiffusion) diffusion.resetLine(y);
      for (int position = 0; position < channels; ++position) {
        const int channel = record[dune::HeadOrderOffset(position)];
        if (channel >= channels) continue;
        Bytes expected(HalftoneLineBytes(kWidth, 4));
        LevelCounts counts{};
        const Bytes& row = rows[static_cast<std::size_t>(y)];
        if (dithering == dune::kErrorDiffusion)
          DiffuseLine4Bit(diffusion, y, row, expected, channel, counts);
        else
          HalftoneLine4Bit(y, row, expected, kWidth, *separation.data, channel, counts);
        EXPECT_EQ(decoded->rows[static_cast<std::size_t>(y)].at(position), expected)
            << "line " << y << ", position " << position;
      }
    }
  }
}

TEST(DuneOutput, CurvesHoldFullScaleAt65535) {
  auto separation = driver_test::MakeSeparation(1);
  struct Case {
    std::uint8_t lower;
    std::uint16_t fraction;
    int levels;
    std::uint16_t value;
  };
  const Case cases[] = {
      {0, 0, 3, 0},          {1, 32767, 3, 32767}, {3, 0, 3, 65535},  // full scale would wrap to 0
      {3, 65535, 3, 65535},  {2, 0, 0, 65535},     {1, 0, 2, 32768},
  };
  for (const Case& c : cases) {
    separation.data->levelItems[0][7] = {c.fraction, 0, c.lower};
    EXPECT_EQ(dune::ContinuousToneCurve(*separation.data, 0, c.levels)[7], c.value)
        << int(c.lower) << " " << c.fraction << " " << c.levels;
  }
}

TEST(DuneOutput, PreviewGoesOnlyToAPrinterThatTakesIt) {
  for (const std::string letters : {"AIB", "AB"}) {
    PrintingJob job;
    job.Ready(letters);
    job.entry[183] = kJobFlagPreview;
    auto separation = driver_test::MakeSeparation(kInks);
    job.plugin->SetPrinterMode(Record('A', dune::kMatrix).data(), separation.data.get());
    ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
    const bool takesPreview = letters.find('I') != std::string::npos;
    EXPECT_EQ(job.entry[183], takesPreview ? kJobFlagPreview : 0) << letters;
    Bytes preview(4 * 2 * 3);
    for (std::size_t i = 0; i < preview.size(); ++i) preview[i] = static_cast<std::uint8_t>(i + 1);
    job.plugin->SetPreviewMemoryHandle(preview.data(), 4, 2);
    ASSERT_EQ(job.plugin->StartPrinterPage(0, 0, 4, 1, job.entry.data() + 232), 0);
    preview.assign(preview.size(), 0);  // the plug-in must not read it after the page started
    const Bytes row = Row(4, kInks, 0, 0);
    EXPECT_EQ(job.plugin->SendPrinterLine(row.data()), 0);
    job.plugin->EndPrinterPage();
    platform::Result<DecodedJob> decoded = dune_test::DecodeJob(job.Received());
    ASSERT_TRUE(decoded) << decoded.error();
    if (takesPreview) {
      EXPECT_EQ(decoded->previewWidth, 4);
      EXPECT_EQ(decoded->previewHeight, 2);
      ASSERT_EQ(decoded->preview.size(), 24u);
      EXPECT_EQ(decoded->preview[0], 1);
      EXPECT_EQ(decoded->preview[23], 24);
    } else {
      EXPECT_TRUE(decoded->preview.empty());
      EXPECT_EQ(std::count(decoded->order.begin(), decoded->order.end(), "XI"), 0);
    }
  }
}

TEST(DuneOutput, JobLengthAndEndRecords) {
  // Without SetJobLenght the length is 0; an aborted job ends with "XE" 1, twice.
  PrintingJob job;
  job.Ready();
  auto separation = driver_test::MakeSeparation(kInks);
  job.plugin->SetPrinterMode(Record('A', dune::kMatrix).data(), separation.data.get());
  ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
  ASSERT_EQ(job.plugin->StartPrinterPage(0, 0, 4, 5, job.entry.data() + 232), 0);
  const Bytes row = Row(4, kInks, 0, 200);
  EXPECT_EQ(job.plugin->SendPrinterLine(row.data()), 0);
  job.plugin->AbortPrinterJob();
  job.plugin->EndPrinterPage();
  platform::Result<DecodedJob> decoded = dune_test::DecodeJob(job.Received());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->length, 0);
  EXPECT_EQ(decoded->rows.size(), 1u);
  EXPECT_EQ(decoded->ends, (std::vector<int>{1, 1}));
}

TEST(DuneOutput, LinesWiderThanTheFixedHeadroomStayWhole) {
  // A continuous-tone line of 300,000 pixels is longer than 256,000 bytes; small blocks
  // make lines start just below the send threshold.
  std::vector<Bytes> streams;
  for (std::size_t threshold : {std::size_t{4096}, dune::BlockWriter::kBlockThreshold}) {
    PrintingJob job(threshold);
    job.Ready();
    auto separation = driver_test::MakeSeparation(1);
    RecordBytes record = Record('A', dune::kContinuousTone);
    record[devmode::kChannelCountOffset] = 1;
    const int width = 300000;
    Rows rows;
    for (int line = 0; line < 3; ++line) rows.push_back(Row(width, 1, 0, static_cast<std::uint8_t>(40 + line)));
    const DecodedJob decoded = job.Print(record, *separation.data, width, rows);
    ASSERT_EQ(decoded.rows.size(), 3u);
    EXPECT_EQ(decoded.rows[2].at(0)[width - 1], 42);
    streams.push_back(job.Received());
  }
  EXPECT_EQ(streams[0], streams[1]);
}

// A printer that goes away, or takes no data for the send time-out, while the lines are
// sent fails the line. The server then calls nothing more, and the plug-in's state goes
// with the process; a printer that only paused and reads on later finds the connection
// reset, never an end to the lines it was sent.
TEST(DuneOutput, APrinterThatGoesAwayOrStopsEndsTheJobWithAnError) {
  using namespace std::chrono_literals;
  const struct {
    const char* printer;
    bool closes;
    DataEnd end;
  } cases[] = {
      {"closes", true, DataEnd::kPrinterLeft},
      {"pauses, and reads on once the plug-in gave up", false, DataEnd::kReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    PrintingJob job(4096, 500ms, 4096);
    job.Ready();
    if (c.closes) job.printer.CloseDataAfter(1000);
    else job.printer.PauseDataAfter(1000);
    auto separation = driver_test::MakeSeparation(kInks);
    job.plugin->SetPrinterMode(Record('A', dune::kMatrix).data(), separation.data.get());
    ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
    const int width = 2000;
    ASSERT_EQ(job.plugin->StartPrinterPage(0, 0, width, 100000, job.entry.data() + 232), 0);
    const Bytes row = Row(width, kInks, 1, 255);
    int result = 0;
    for (int line = 0; line < 100000 && result == 0; ++line) result = job.plugin->SendPrinterLine(row.data());
    EXPECT_EQ(result, 1);
    char text[80] = {};
    EXPECT_EQ(job.plugin->GetExtendedError(text, sizeof text), 1);
    EXPECT_STREQ(text, "Abort from Control Panel");
    EXPECT_TRUE(test_support::IsQueueTableText(text, {dune::kDuneQueueTexts}));
    job.plugin.reset();
    job.printer.ReadOn();
    EXPECT_FALSE(EndsTheJob(job.Received()));
    EXPECT_EQ(job.printer.dataEnds(), std::vector<DataEnd>{c.end});
  }
}

// A send returns once its bytes are in the connection's queue, so the page's last blocks
// may still lie there when EndPrinterPage has sent them all. A printer that stops taking
// them there (switched off, jammed) must fail the page, not let it count as printed. Its
// receive buffer is pinned small, so the unread tail stays unacknowledged in the plug-in's
// queue rather than in the printer's buffer. A printer that only paused reads on once the
// plug-in is done: a page given up or aborted must then stay cut, ended by a reset, as
// the printer would print it whole from what the queue still held, and the server, which
// counts it as not printed, print it again. A page taken whole ends in order.
TEST(DuneOutput, APageIsPrintedOnlyOnceThePrinterTookItsLastByte) {
  using namespace std::chrono_literals;
  constexpr int kReceiveBuffer = 4096;
  constexpr int kWidth = 2000;
  constexpr int kLines = 300;  // some 3 MB, sent as one block at the page's end
  auto separation = driver_test::MakeSeparation(kInks);
  const Bytes row = Row(kWidth, kInks, 1, 255);
  enum class Printer { kReads, kPausesThenReadsOn, kCloses };
  struct Printed {
    int endResult;
    Bytes received;
    std::vector<DataEnd> ends;
  };
  // Prints the page to a printer that stops reading `stopAfter` bytes into the job; the
  // operator aborts the job before its end when `aborts` is set.
  auto print = [&](Printer printer, std::size_t stopAfter, bool aborts, std::chrono::milliseconds sendIdle,
                   std::string_view reason) {
    PrintingJob job(dune::BlockWriter::kBlockThreshold, sendIdle, kReceiveBuffer);
    job.Ready();
    if (printer == Printer::kCloses) job.printer.CloseDataAfter(stopAfter);
    if (printer == Printer::kPausesThenReadsOn) job.printer.PauseDataAfter(stopAfter);
    job.plugin->SetPrinterMode(Record('A', dune::kMatrix).data(), separation.data.get());
    EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
    EXPECT_EQ(job.plugin->StartPrinterPage(0, 0, kWidth, kLines, job.entry.data() + 232), 0);
    for (int line = 0; line < kLines; ++line) EXPECT_EQ(job.plugin->SendPrinterLine(row.data()), 0);
    if (aborts) job.plugin->AbortPrinterJob();
    const int endResult = job.plugin->EndPrinterPage();
    test_support::ExpectExtendedError(*job.plugin, reason, {dune::kDuneQueueTexts});
    job.printer.ReadOn();
    Bytes received = job.Received();
    return Printed{endResult, std::move(received), job.printer.dataEnds()};
  };

  const Printed whole = print(Printer::kReads, SIZE_MAX, false, dune::SocketTimings{}.send, "");
  ASSERT_EQ(whole.endResult, 0);
  EXPECT_EQ(whole.ends, std::vector<DataEnd>{DataEnd::kInOrder});
  platform::Result<DecodedJob> decoded = dune_test::DecodeJob(whole.received);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->rows.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(decoded->ends, std::vector<int>{0});
  const std::size_t total = whole.received.size();
  ASSERT_GT(total, 2'000'000u);

  // Tails beyond what the printer's receive buffer holds, well within what the plug-in's
  // send queue does; the short one leaves the printer stopped at 99 % of the page.
  constexpr std::size_t kLongTail = 262144;
  constexpr std::size_t kShortTail = 16384;
  const struct {
    const char* printer;
    std::size_t unread;
    Printer stops;
    bool aborts;
    std::chrono::milliseconds sendIdle;
    int endResult;
    std::string_view reason;
    DataEnd end;
  } cases[] = {
      {"stops far from the end", kLongTail, Printer::kPausesThenReadsOn, false, 500ms, 1, dune::kWriteFailedText,
       DataEnd::kReset},
      {"stops just before the end", kShortTail, Printer::kPausesThenReadsOn, false, 500ms, 1, dune::kWriteFailedText,
       DataEnd::kReset},
      {"closes far from the end", kLongTail, Printer::kCloses, false, 500ms, 1, dune::kWriteFailedText,
       DataEnd::kPrinterLeft},
      // An aborted job is not waited for: a wait would fail it only after the whole idle time.
      // Its page is not taken all the same, and no failure is the reason.
      {"stops just before the end of an aborted job", kShortTail, Printer::kPausesThenReadsOn, true,
       dune::SocketTimings{}.send, 1, "", DataEnd::kReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    const Printed printed = print(c.stops, total - c.unread, c.aborts, c.sendIdle, c.reason);
    EXPECT_EQ(printed.endResult, c.endResult);
    EXPECT_FALSE(EndsTheJob(printed.received));
    EXPECT_EQ(printed.ends, std::vector<DataEnd>{c.end});
  }
}

// The wait for the printer to take a page's last bytes gave up, judging from what it saw
// before its last pause; the printer may have read on since. Right before the close, the
// send queue is looked at once more: a printer that has taken every byte of the page by
// then has it whole, and the connection ends in order; one that reads on only after the
// close finds it reset, with the rest of the page dropped.
TEST(DuneDataPort, ThePageIsJudgedFromTheSendQueueRightBeforeTheClose) {
  using namespace std::chrono_literals;
  Bytes page(200000);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
  const struct {
    const char* printer;
    bool readsOnBeforeTheClose;
    bool whole;
    DataEnd end;
  } cases[] = {
      {"reads on as the wait gives up", true, true, DataEnd::kInOrder},
      {"reads on after the close", false, false, DataEnd::kReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    // A small receive buffer: most of the page waits in the plug-in's send queue.
    dune_test::ZorurSimulator printer(4096);
    printer.PauseDataAfter(1000);
    dune::DataPort port;
    std::string text;
    ASSERT_TRUE(port.Open(printer.address(), dune::DataPortTimings{}, text)) << text;
    ASSERT_TRUE(port.socket().sendAll(page, 10s).ok());
    EXPECT_FALSE(port.socket().awaitDelivery(100ms).ok());
    if (c.readsOnBeforeTheClose) {
      printer.ReadOn();
      ASSERT_TRUE(test_support::WaitFor([&] { return port.socket().allAcknowledged(); }));
    }
    EXPECT_EQ(port.ClosePage(false), c.whole);
    printer.ReadOn();
    ASSERT_TRUE(test_support::WaitFor([&] { return !printer.dataEnds().empty(); }));
    EXPECT_EQ(printer.dataEnds(), std::vector<DataEnd>{c.end});
    EXPECT_EQ(printer.jobs()[0] == page, c.whole);
  }
}

// The halftoner's refusal reaches the record as every plug-in words it, not bare.
TEST(DuneOutput, AHalftonerThatCannotStartEndsTheJobWithItsReason) {
  PrintingJob job;
  job.Ready();
  auto separation = driver_test::MakeSeparation(kInks);
  separation.data->matrices = nullptr;
  job.plugin->SetPrinterMode(Record('A', dune::kMatrix).data(), separation.data.get());
  ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
  EXPECT_EQ(job.plugin->StartPrinterPage(0, 0, 16, 2, job.entry.data() + 232), 1);
  char text[80] = {};
  EXPECT_EQ(job.plugin->GetExtendedError(text, sizeof text), 1);
  EXPECT_STREQ(text, "Halftoning: the separation has no screening matrices");
  EXPECT_TRUE(test_support::IsQueueTableText(text, {driver_shared::kPluginCheckQueueTexts}));
}

TEST(DuneOutput, RecordsAreLaidOutByteForByte) {
  struct Case {
    const char* what;
    Bytes record;
    Bytes expected;
  };
  const Case cases[] = {
      {"page size", dune::PageSizeRecord(0x01020304, 7), {'X', 'S', 8, 4, 3, 2, 1, 7, 0, 0, 0}},
      {"print mode", dune::PrintModeRecord('H'), {'X', 'M', 1, 'H'}},
      {"job name", dune::JobNameRecord("ab"), {'X', 'J', 3, 'a', 'b', 0}},
      {"job length", dune::JobLengthRecord(0x0102030405LL), {'X', 'Y', 8, 5, 4, 3, 2, 1, 0, 0, 0}},
      {"curves", dune::CurvesRecord(9), {'X', 'Q', 1, 9}},
      {"preview", dune::PreviewRecord(1000, 0x10203), {'X', 'I', 4, 0xE8, 0x03, 0x03, 0x02}},
      {"line end", dune::LineEndRecord(), {'X', 'L', 1, 0}},
      {"abort", dune::JobEndRecord(true), {'X', 'E', 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.record, c.expected) << c.what;
  std::array<std::uint8_t, dune::kLineDataHeaderSize> header{};
  dune::WriteLineDataHeader(header, 9, 0x123456);
  EXPECT_EQ(header, (std::array<std::uint8_t, 8>{'X', 'D', 5, 9, 0, 0x56, 0x34, 0x12}));
  // A job name is cut to 79 bytes.
  EXPECT_EQ(dune::JobNameRecord(std::string(120, 'n'))[2], 80);
}

}  // namespace
