// linden_driver's print path against a fake spooler: the ESC/P2 start commands per
// setting, where each raster row lands on the page, the blocks of each channel with its
// head's colour code, the job's end, the spooler's refusals and the plug-in's own, with
// their reasons, and the operator's suspend or delete while the spooler holds the job.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/linden_driver/linden_models.h"
#include "drivers/linden_driver/linden_plugin.h"
#include "drivers/linden_driver/linden_queue_texts.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "foundation/spooler/spooler_queue_texts.h"
#include "platform/byte_order.h"
#include "tests/drivers/linden_driver/escp2_decoder.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/full_disk.h"
#include "tests/support/queue_text_match.h"

namespace {

using linden::RecordBytes;
namespace field = linden::field;

RecordBytes Record(int resolution, int dotSize, int direction = 0) {
  RecordBytes record = linden::DefaultRecord("Epson 4000");
  record[field::kResolutionIndex] = static_cast<std::uint8_t>(resolution);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize);
  record[field::kDirection] = static_cast<std::uint8_t>(direction);
  const linden::Dpi dpi = linden::DpiOf(resolution);
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(dpi.horizontal));
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(dpi.vertical));
  return record;
}

std::vector<std::uint8_t> Row(int width, int inkedByte) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * linden::kChannels), 0);
  if (inkedByte >= 0)
    for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x * linden::kChannels + inkedByte)] = 255;
  return row;
}

struct Job {
  fake_spooler::FakeSpooler* spooler = nullptr;
  std::unique_ptr<linden::LindenPlugin> plugin;
  std::vector<std::uint8_t> entry = std::vector<std::uint8_t>(QueueEntry::kSize, 0);
  driver_test::TestSeparation separation = driver_test::MakeSeparation(linden::kChannels);
  // The spooled job's wait polls without losing time; each poll stands for a second.
  int polls = 0;
  std::function<void(fake_spooler::FakeSpooler&)> onPoll;

  Job() {
    linden::LindenEnvironment environment;
    environment.spooler = [this] {
      auto fake = std::make_unique<fake_spooler::FakeSpooler>();
      spooler = fake.get();
      return fake;
    };
    environment.spooling.sleep = [this](std::chrono::milliseconds) {
      ++polls;
      if (onPoll) onPoll(*spooler);
    };
    environment.spooling.lowerPriority = false;
    plugin = std::make_unique<linden::LindenPlugin>(environment);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Hands the page over line by line, with the layout's top at `originY`.
  void SendPage(const RecordBytes& record, int width, int originY, const std::vector<std::vector<std::uint8_t>>& rows) {
    plugin->SetPrinterMode(record.data(), separation.data.get());
    EXPECT_EQ(plugin->GetPrinterStatus(entry.data()), 1);
    plugin->StartPrinterPage(0, originY, width, static_cast<int>(rows.size()), entry.data() + 232);
    for (const auto& row : rows) EXPECT_EQ(plugin->SendPrinterLine(row.data()), 0);
  }

  // Prints `rows` with the layout's top at `originY` and gives the spooled stream decoded.
  linden_test::DecodedStream Print(const RecordBytes& record, int width, int originY,
                                   const std::vector<std::vector<std::uint8_t>>& rows) {
    SendPage(record, width, originY, rows);
    plugin->SetUpdateQFunc(nullptr, entry.data());
    plugin->EndPrinterPage();
    EXPECT_EQ(spooler->jobs.size(), 1u);
    const fake_spooler::FakeJob& job = spooler->jobs.begin()->second;
    EXPECT_EQ(job.queue, "Proof1");  // the first queue whose model begins with the prefix
    EXPECT_TRUE(job.finished);
    platform::Result<linden_test::DecodedStream> decoded = linden_test::DecodeStream(job.data);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? *decoded : linden_test::DecodedStream{};
  }
};

TEST(LindenOutput, StartCommandsFollowTheSettings) {
  struct Case {
    int resolution, dotSize, direction;
    int verticalUnits, horizontalUnits, unidirectional, code;
  };
  const Case cases[] = {
      {linden::k2880x1440, linden::kMicro, 0, 2, 1, 1, 1},
      {linden::k720x360, linden::kVariableLarge, 1, 8, 4, 0, 17},
      {linden::k1440x720, linden::kUltraMicro, 0, 4, 2, 1, 5},
  };
  for (const Case& c : cases) {
    Job job;
    const linden_test::DecodedStream stream = job.Print(Record(c.resolution, c.dotSize, c.direction), 8, 0, {});
    EXPECT_EQ(stream.start.verticalUnits, c.verticalUnits);
    EXPECT_EQ(stream.start.horizontalUnits, c.horizontalUnits);
    EXPECT_EQ(stream.start.unidirectional, c.unidirectional);
    EXPECT_EQ(stream.start.dotSizeCode, c.code);
    EXPECT_TRUE(stream.ended);
  }
}

TEST(LindenOutput, RowsLandHalfAnInchDownBelowTheLayoutsTop) {
  constexpr int kWidth = 21;
  std::vector<std::vector<std::uint8_t>> rows(102, Row(kWidth, -1));
  rows[100] = Row(kWidth, 2);
  rows[101] = Row(kWidth, 5);
  Job job;
  const linden_test::DecodedStream stream = job.Print(Record(linden::k1440x720, linden::kVariableLarge), kWidth, 100, rows);
  // Rows above the layout's top send nothing; row 100 prints at 100 + 720 / 2.
  ASSERT_EQ(stream.blocks.size(), 2u);
  EXPECT_EQ(stream.blocks[0].position, 460);
  EXPECT_EQ(stream.blocks[1].position, 461);
  EXPECT_EQ(stream.blocks[1].code, 17);
  EXPECT_EQ(stream.blocks[0].code, 2);
  EXPECT_EQ(stream.blocks[0].bitsPerPixel, 2);
  EXPECT_EQ(stream.blocks[0].bytes.size(), (2u * kWidth + 7) / 8);
  for (int level : linden_test::BlockLevels(stream.blocks[0], kWidth)) EXPECT_GT(level, 0);
}

TEST(LindenOutput, AChannelGoesWithTheCodeOfItsHead) {
  constexpr int kWidth = 16;
  RecordBytes record = Record(linden::k720x720, linden::kNormal);
  // Head 0 prints channel 6, head 6 channel 0.
  std::swap(record[field::kHeadOrder], record[field::kHeadOrder + 6]);
  Job job;
  const linden_test::DecodedStream stream =
      job.Print(record, kWidth, 0, {Row(kWidth, 6), Row(kWidth, 0), Row(kWidth, 3)});
  ASSERT_EQ(stream.blocks.size(), 3u);
  EXPECT_EQ(stream.blocks[0].code, 0);   // channel 6 on head 0
  EXPECT_EQ(stream.blocks[1].code, 18);  // channel 0 on head 6
  EXPECT_EQ(stream.blocks[2].code, 4);
  EXPECT_EQ(stream.blocks[1].position, stream.blocks[0].position + 1);
  EXPECT_EQ(stream.blocks[0].bitsPerPixel, 1);
}

TEST(LindenOutput, SpoolerRefusalsAreReported) {
  Job job;
  const RecordBytes record = Record(linden::k720x720, linden::kMicro);
  job.plugin->SetPrinterMode(record.data(), job.separation.data.get());
  job.spooler->queueList = {{"Office", "HP LaserJet 4250"}};
  EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.entry.data() + 100)), "Printer not found!");
  EXPECT_EQ(job.entry[180], 4);

  // A queue that creates no job keeps the job waiting with its reason, never a blank text.
  job.spooler->queueList = {{"Proof", "EPSON Stylus Pro 4000"}};
  job.spooler->refuseJob = true;
  EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 0);
  const std::string refused(reinterpret_cast<const char*>(job.entry.data() + 100));
  EXPECT_EQ(refused, "The CUPS queue Proof does not take the job");
  EXPECT_TRUE(test_support::IsQueueTableText(refused, {spooler::kSpoolerQueueTexts}));
  EXPECT_EQ(job.entry[180], 4);
  job.spooler->refuseJob = false;

  // A write the spooled job cannot take (the disk is full) ends the job at that line
  // instead of printing on blind, and says why.
  ASSERT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
  job.plugin->StartPrinterPage(0, 0, 8, 1, nullptr);
  const test_support::FullDisk full;
  EXPECT_EQ(job.plugin->SendPrinterLine(Row(8, 1).data()), 1);
  char text[4096];
  EXPECT_EQ(job.plugin->GetExtendedError(text, sizeof text), 1);
  EXPECT_TRUE(std::string_view(text).starts_with("The job's data cannot be spooled: the spool file takes no more"))
      << text;
  EXPECT_TRUE(test_support::IsQueueTableText(text, {spooler::kSpoolerQueueTexts}));
}

// The print server's status callback, as the spooled job's wait calls it: once the
// operator's request is set it answers with it and puts it into the job's record, as the
// server's write-back does.
struct ServerWriteBack {
  std::uint8_t* entry = nullptr;
  int request = 0;  // 0: none yet
};
ServerWriteBack gServer;
int WriteBack(int) {
  if (gServer.request != 0) gServer.entry[180] = static_cast<std::uint8_t>(gServer.request);
  return gServer.request;
}

// A printer that stopped taking data leaves the job in the spooler for as long as the wait
// follows it (720 polls, some 12 minutes). A suspend cancels it there within a poll or two,
// as a delete does, whether the server saw the request before the page's end or answers
// with it while the wait follows the job; the page is then not taken.
TEST(LindenOutput, ASuspendOrDeleteCancelsTheJobOfAStoppedPrinterAndThePageIsNotTaken) {
  struct Case {
    const char* name;
    int request;
    bool inRecord;  // the server saw it before the page's end; else its write-back answers it
  };
  const Case cases[] = {
      {"suspend answered while the job is followed", kQueueSuspended, false},
      {"delete answered while the job is followed", kQueueDeleteRequested, false},
      {"suspend before the page's end", kQueueSuspended, true},
      {"delete before the page's end", kQueueDeleteRequested, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.SendPage(Record(linden::k720x720, linden::kMicro), 8, 0, {Row(8, 1), Row(8, 2)});
    // The job stays in the spooler until it is cancelled there.
    job.spooler->progressScript = {{}};
    job.onPoll = [](fake_spooler::FakeSpooler& spooler) {
      if (spooler.jobs.begin()->second.cancels > 0) spooler.progressScript = {{.ended = true}};
    };
    gServer = {job.entry.data(), c.inRecord ? 0 : c.request};
    if (c.inRecord) job.entry[180] = static_cast<std::uint8_t>(c.request);
    job.plugin->SetUpdateQFunc(WriteBack, job.entry.data());

    EXPECT_EQ(job.plugin->EndPrinterPage(), 1);
    EXPECT_LE(job.polls, 3);
    const fake_spooler::FakeJob& spooled = job.spooler->jobs.begin()->second;
    EXPECT_EQ(spooled.cancels, 1);
    // Seen before the page's end, the request leaves the spooler nothing to send.
    EXPECT_EQ(spooled.data.empty(), c.inRecord);
    EXPECT_EQ(job.entry[180], c.request);
  }
}

// The spooler sent the whole job before the request came: the page is printed, whatever
// the operator asked too late to stop it.
TEST(LindenOutput, AJobTheSpoolerSentBeforeARequestIsTaken) {
  for (int request : {kQueueSuspended, kQueueDeleteRequested}) {
    SCOPED_TRACE(request);
    Job job;
    job.SendPage(Record(linden::k720x720, linden::kMicro), 8, 0, {Row(8, 1)});
    // The spooler reports the job sent at the first poll; the request comes meanwhile.
    gServer = {job.entry.data(), 0};
    job.onPoll = [request](fake_spooler::FakeSpooler&) { gServer.request = request; };
    job.plugin->SetUpdateQFunc(WriteBack, job.entry.data());

    EXPECT_EQ(job.plugin->EndPrinterPage(), 0);
    EXPECT_EQ(job.entry[180], request);  // the server still learns of it
    const fake_spooler::FakeJob& spooled = job.spooler->jobs.begin()->second;
    EXPECT_EQ(spooled.cancels, 0);
    EXPECT_TRUE(spooled.released);
  }
}

// Settings or a page the printer cannot take refuse the job's lines, with the reason the
// queue record then shows (GetExtendedError): a text of the queue-text tables, not the
// print server's "Connection lost".
TEST(LindenOutput, RefusedSettingsAndPagesEndTheJobWithTheirReason) {
  auto resolution = [](std::size_t offset, std::int16_t dpi) {
    return [=](RecordBytes& record) { platform::storeLE<std::int16_t>(record, offset, dpi); };
  };
  struct Case {
    const char* what;
    std::function<void(RecordBytes&)> change;
    int width;
    std::string reason;  // empty: the job prints
  };
  const Case cases[] = {
      {"settings the printer takes", [](RecordBytes&) {}, 8, ""},
      {"a resolution across the units do not divide", resolution(devmode::kHorizontalResolutionOffset, 1000), 8,
       "Resolution of 1000 dpi"},
      {"no resolution along", resolution(devmode::kVerticalResolutionOffset, 0), 8, "Resolution of 0 dpi"},
      {"a resolution finer than the units", resolution(devmode::kHorizontalResolutionOffset, 5760), 8,
       "Resolution of 5760 dpi"},
      {"dot size", [](RecordBytes& record) { record[field::kDotSize] = 6; }, 8, "Unknown dot size 6"},
      {"channel count", [](RecordBytes& record) { DevmodeView(std::span<std::uint8_t>(record)).setChannelCount(9); }, 8,
       "Channel count 9 is not 1 to 7"},
      {"an empty page", [](RecordBytes&) {}, 0, "The page has no pixels across"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    RecordBytes record = Record(linden::k720x720, linden::kMicro);
    c.change(record);
    job.plugin->SetPrinterMode(record.data(), job.separation.data.get());
    EXPECT_EQ(job.plugin->GetPrinterStatus(job.entry.data()), 1);
    job.plugin->StartPrinterPage(0, 0, c.width, 1, job.entry.data() + 232);
    const bool refused = !c.reason.empty();
    EXPECT_EQ(job.plugin->SendPrinterLine(Row(8, 1).data()), refused ? 1 : 0);

    test_support::ExpectExtendedError(*job.plugin, c.reason, {linden::kLindenQueueTexts, driver_shared::kPluginCheckQueueTexts});
  }
}

}  // namespace
