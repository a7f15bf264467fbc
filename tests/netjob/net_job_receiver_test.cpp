// The receiver through real sockets on 127.0.0.1, with a test sender and the real writers:
// the header checks and their replies and status texts, the TIFF channel files byte for
// byte, unique job folders, an aborted job, broken and silent senders, names that try to
// leave the destination, and a disk too full for the job.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "netjob/tiff_channel_writer.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using netjob_test::Bytes;
using netjob_test::Line;
using netjob_test::MakeHeader;
using netjob_test::ReadFile;
using netjob_test::RunningReceiver;
using netjob_test::Send;

// The receiver's idle status; each expected status below is a message, " - ", then this text, so
// every such check also proves that the receiver went back to waiting.
constexpr char kWaiting[] = "Waiting for job request...";

// An outside reader takes the channel file: libtiff sees its size and depth, and row 9 as
// it was sent.
void ExpectLibtiffReads(const fs::path& file, int width, int bits, std::size_t rowLength) {
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  ASSERT_NE(tiff, nullptr) << file;
  std::uint32_t readWidth = 0, readHeight = 0;
  std::uint16_t readBits = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &readWidth);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &readHeight);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &readBits);
  EXPECT_EQ(readWidth, static_cast<std::uint32_t>(width));
  EXPECT_EQ(readHeight, 10u);
  EXPECT_EQ(readBits, bits);
  // TIFFScanlineSize gives the bytes of one row from width and depth, e.g. 1001 pixels at 2 bits
  // is 2002 bits, rounded up to 251 bytes, and 8 pixels at 1 bit is 1 byte.
  Bytes row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  EXPECT_EQ(row.size(), rowLength);
  // Row 9 is the last of the one caller's 10-line job, whose line i carries bytes of value i + 1,
  // so every byte read must be 10.
  ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 9), 1);
  EXPECT_EQ(row, Bytes(rowLength, 10));
  TIFFClose(tiff);
}

TEST(NetJobReceiver, RefusedHeadersGetTheirReplyAndStatus) {
  struct Case {
    const char* name;
    netjob::NetJobHeader header;
    const char* text;
  };
  // Each case starts from an accepted Artistri 100 x 10 header and changes one field, so that
  // field alone causes the refusal.
  auto with = [](auto change) {
    netjob::NetJobHeader header = MakeHeader("Artistri", 100, 10);
    change(header);
    return header;
  };
  // Width 100001 is refused as a size, while the disk test's width of 100000 passes this check and
  // gets the disk reply; the printer type is compared case by case, and 13 channels and line
  // coding 2 are refused as requests.
  const Case cases[] = {
      {"magic", with([](auto& h) { h.magic[3] = '!'; }), "Invalid job request!"},
      {"width 0", with([](auto& h) { h.width = 0; }), "Invalid job size!"},
      {"width 100001", with([](auto& h) { h.width = 100001; }), "Invalid job size!"},
      {"height 0", with([](auto& h) { h.height = 0; }), "Invalid job size!"},
      {"printer type in another case", with([](auto& h) { h.printerType = "artistri"; }), "Invalid job request!"},
      {"13 channels", with([](auto& h) { h.channelCount = 13; }), "Invalid job request!"},
      {"line coding 2", with([](auto& h) { h.lineCoding = 2; }), "Invalid job request!"},
  };
  test_support::ScratchFolder folder;
  // One receiver serves every case in turn, so it must be back to waiting after each refusal
  // before the next header arrives.
  RunningReceiver running(folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    netjob_test::Sender sender = Send(running.port(), c.header);
    // Every refusal here gets the same "E001"; only the status text tells a size error from a
    // request error.
    EXPECT_EQ(sender.reply, "E001");
    EXPECT_TRUE(running.WaitForText(std::string(c.text) + " - " + kWaiting));
  }
  // No refused header may leave a folder or file in the destination.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(NetJobReceiver, ToshinAndArtistriJobsBecomeEightChannelFiles) {
  struct Case {
    const char* type;
    int width, bits;
    std::size_t rowLength;
  };
  // Toshin rows: 1001 pixels at 2 bits are 251 bytes; Artistri rows: 8 pixels at 1 bit are 1 byte.
  const Case cases[] = {{"Toshin", 1001, 2, 251}, {"Artistri", 8, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    test_support::ScratchFolder folder;
    RunningReceiver running(folder.path());
    netjob::NetJobHeader header = MakeHeader(c.type, c.width, 10);
    // With line coding 1 the channel rows are sent run-length coded, so each row goes through
    // PackLineRle below.
    header.lineCoding = 1;
    netjob_test::Sender sender = Send(running.port(), header);
    ASSERT_EQ(sender.reply, "QVR@");
    Bytes stream;
    for (int line = 0; line < 10; ++line) {
      std::vector<Bytes> rows(8);
      // Only index 2 gets data, which ends up in 03.tif; the other seven channels have count 0 and
      // must come out as zero rows, checked on 01.tif.
      rows[2] = netjob::PackLineRle(Bytes(c.rowLength, static_cast<std::uint8_t>(line + 1)));
      const Bytes record = Line(rows);
      stream.insert(stream.end(), record.begin(), record.end());
    }
    ASSERT_TRUE(sender.connection.SendAll(stream, std::chrono::seconds(30)));
    // The job lands in destination/folderName/jobName, from MakeHeader's defaults, and a
    // "completed" file there marks it written.
    const fs::path job = folder.path() / "Folder" / "Job";
    ASSERT_TRUE(test_support::WaitFor([&] { return fs::exists(job / "completed"); }));
    const Bytes header3 = ReadFile(job / "03.tif");
    // Fixed header plus 10 rows, e.g. for Toshin 10 x 251 = 2510 bytes of pixels.
    ASSERT_EQ(header3.size(), netjob::kTiffHeaderSize + 10 * c.rowLength);
    const auto expectedHead = netjob::ChannelFileHeader(static_cast<std::uint32_t>(c.width), 10, c.bits,
                                                        static_cast<std::uint32_t>(c.rowLength));
    EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), header3.begin()));
    EXPECT_EQ(header3[netjob::kTiffHeaderSize + 9 * c.rowLength], 10);  // row 9 as sent
    ExpectLibtiffReads(job / "03.tif", c.width, c.bits, c.rowLength);
    const Bytes blank = ReadFile(job / "01.tif");
    EXPECT_TRUE(std::all_of(blank.begin() + netjob::kTiffHeaderSize, blank.end(), [](auto b) { return b == 0; }));
  }
  // The template's fixed values, for Toshin 1001 x 10.
  const auto head = netjob::ChannelFileHeader(1001, 10, 2, 251);
  // Bytes 0 to 3 are the little-endian TIFF mark "II", 42.
  EXPECT_EQ((Bytes{head.begin(), head.begin() + 4}), (Bytes{0x49, 0x49, 0x2A, 0x00}));
  // The low two bytes at offset 32 hold the width, 1001.
  EXPECT_EQ(head[32] | head[33] << 8, 1001);
  EXPECT_EQ(head[56], 2);
  // Offset 128 holds 2510, the 10 rows of 251 bytes.
  EXPECT_EQ(head[128] | head[129] << 8, 2510);
}

TEST(NetJobReceiver, NamesAreUniqueAndStayInsideTheDestination) {
  test_support::ScratchFolder folder;
  RunningReceiver running(folder.path());
  struct Case {
    std::string jobName, folderName;
    fs::path expected;
  };
  // The cases run in order on one receiver: a repeated name gets "-1", then "-2"; slashes and dots
  // become underscores ("../x" becomes "___x", "/etc" "_etc", ".." "__"); a 50-character job name
  // is cut to 37.
  const Case cases[] = {
      {"Job", "Folder", "Folder/Job"},
      {"Job", "Folder", "Folder/Job-1"},
      {"Job", "Folder", "Folder/Job-2"},
      {"../x", "/etc", "_etc/___x"},
      {"a/b", "..", "__/a_b"},
      {std::string(50, 'n'), "Folder", fs::path("Folder") / std::string(37, 'n')},
  };
  for (const Case& c : cases) {
    netjob::NetJobHeader header = MakeHeader("Artistri", 8, 1);
    header.jobName = c.jobName;
    header.folderName = c.folderName;
    netjob_test::Sender sender = Send(running.port(), header);
    ASSERT_EQ(sender.reply, "QVR@");
    // Line({}) is one line with all eight counts 0, the whole of this 1-line job.
    ASSERT_TRUE(sender.connection.SendAll(Line({}), std::chrono::seconds(30)));
    EXPECT_TRUE(test_support::WaitFor([&] { return fs::exists(folder.path() / c.expected / "completed"); }))
        << c.expected;
  }
  // The "../x" job must not have made an "x" beside the scratch folder.
  EXPECT_FALSE(fs::exists(folder.path().parent_path() / "x"));
}

TEST(NetJobReceiver, AnAbortedJobKeepsItsRowsAndIsMarkedComplete) {
  test_support::ScratchFolder folder;
  RunningReceiver running(folder.path());
  netjob_test::Sender sender = Send(running.port(), MakeHeader("Artistri", 16, 10));
  ASSERT_EQ(sender.reply, "QVR@");
  Bytes stream;
  for (int line = 0; line < 5; ++line) {
    // Each line gives channel 0 (01.tif) two bytes and the other seven channels nothing; only 5 of
    // the 10 announced lines are sent before the abort.
    const Bytes record = Line({Bytes{0xFF, 0x0F}});
    stream.insert(stream.end(), record.begin(), record.end());
  }
  const Bytes abort = netjob_test::AbortRecord();
  stream.insert(stream.end(), abort.begin(), abort.end());
  ASSERT_TRUE(sender.connection.SendAll(stream, std::chrono::seconds(30)));
  const fs::path job = folder.path() / "Folder" / "Job";
  ASSERT_TRUE(test_support::WaitFor([&] { return fs::exists(job / "completed"); }));
  for (int channel = 1; channel <= 8; ++channel) {
    const Bytes file = ReadFile(job / ("0" + std::to_string(channel) + ".tif"));
    // Every channel file, empty ones included, holds the 5 rows received: 16 pixels at 1 bit are 2
    // bytes a row.
    ASSERT_EQ(file.size(), netjob::kTiffHeaderSize + 5 * 2);
    // The header is rewritten with height 5 instead of the 10 announced.
    const auto rewritten = netjob::ChannelFileHeader(16, 5, 1, 2);  // the rows it holds
    EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.end(), file.begin())) << channel;
  }
}

TEST(NetJobReceiver, ANegativeCountAfterTheFirstDiscardsTheJob) {
  test_support::ScratchFolder folder;
  RunningReceiver running(folder.path());
  netjob_test::Sender sender = Send(running.port(), MakeHeader("Artistri", 8, 3));
  ASSERT_EQ(sender.reply, "QVR@");
  Bytes line = Line({Bytes{1}});
  // Bytes 2 and 3 are channel 1's count in the counts block; 0xFFFF is -1 as a little-endian
  // 16-bit count, while channel 0 keeps its count of 1.
  line[2] = 0xFF;  // channel 1: -1
  line[3] = 0xFF;
  ASSERT_TRUE(sender.connection.SendAll(line, std::chrono::seconds(30)));
  // The folder made when the job was accepted must be removed again.
  EXPECT_TRUE(test_support::WaitFor([&] { return !fs::exists(folder.path() / "Folder" / "Job"); }));
  EXPECT_TRUE(running.WaitForText(std::string("Invalid job request! - ") + kWaiting));
}

TEST(NetJobReceiver, BrokenAndSilentSendersLeaveNothingAndTheNextJobIsServed) {
  test_support::ScratchFolder folder;
  netjob::ReceiverOptions options;
  // Short time-outs so the two silent senders below are dropped within a fraction of a second.
  options.headerTimeout = std::chrono::milliseconds(300);
  options.idleTimeout = std::chrono::milliseconds(300);
  RunningReceiver running(folder.path(), options);
  {
    // 500 header bytes, then silence: no reply.
    platform::Result<platform::net::TcpConnection> half = platform::net::Connect("127.0.0.1", running.port(), std::chrono::seconds(30));
    ASSERT_TRUE(half);
    const auto bytes = MakeHeader("Artistri", 8, 2).Encode();
    // Only the first 500 bytes of the encoded header go out, so the receiver waits for the rest
    // until the header time-out.
    ASSERT_TRUE(half->SendAll(std::span<const std::uint8_t>(bytes).first(500), std::chrono::seconds(30)));
    std::array<std::uint8_t, 4> reply{};
    // The receiver closes without sending a reply, so reading the 4 reply bytes fails.
    EXPECT_FALSE(half->RecvAll(reply, std::chrono::seconds(30)));
    EXPECT_TRUE(running.WaitForText(std::string("Socket read error! - ") + kWaiting));
  }
  {
    // A job whose sender falls silent after its first line is discarded.
    netjob_test::Sender silent = Send(running.port(), MakeHeader("Artistri", 8, 3));
    ASSERT_EQ(silent.reply, "QVR@");  // the job's folder is made before the reply
    ASSERT_TRUE(fs::exists(folder.path() / "Folder" / "Job"));
    // One line of a 3-line job, then nothing, so the idle time-out ends it.
    ASSERT_TRUE(silent.connection.SendAll(Line({Bytes{1}}), std::chrono::seconds(30)));
    EXPECT_TRUE(test_support::WaitFor([&] { return !fs::exists(folder.path() / "Folder" / "Job"); }));
    EXPECT_TRUE(running.WaitForText(std::string("Socket read error! - ") + kWaiting));
  }
  // The same folder and job name as the discarded job, and the expected folder is plain "Job",
  // because neither earlier try left anything behind.
  netjob_test::Sender next = Send(running.port(), MakeHeader("Artistri", 8, 1));
  ASSERT_EQ(next.reply, "QVR@");
  ASSERT_TRUE(next.connection.SendAll(Line({}), std::chrono::seconds(30)));
  EXPECT_TRUE(test_support::WaitFor([&] { return fs::exists(folder.path() / "Folder" / "Job" / "completed"); }));
}

// A sender that sends every line and then waits for the receiver's close without ending
// its side first is answered at once, long before the idle time-out: the close comes
// once the job is written and marked, and the next sender is served in turn.
TEST(NetJobReceiver, AFinishedJobIsClosedAtOnceWithoutWaitingForTheSendersEnd) {
  test_support::ScratchFolder folder;
  netjob::ReceiverOptions options;
  // The idle time-out is twice the wait below, so a close seen within that wait cannot come from
  // the time-out.
  options.idleTimeout = 2 * test_support::kGenerousDeadline;
  RunningReceiver running(folder.path(), options);
  // The first job's folder stays, so the second, with the same name, becomes "Job-1".
  for (const char* job : {"Job", "Job-1"}) {
    SCOPED_TRACE(job);
    netjob_test::Sender sender = Send(running.port(), MakeHeader("Artistri", 8, 2));
    ASSERT_EQ(sender.reply, "QVR@");
    Bytes lines = Line({Bytes{1}});
    const Bytes empty = Line({});
    // Both lines of the 2-line job go in one send, and the sender never ends its side as EndJob
    // would.
    lines.insert(lines.end(), empty.begin(), empty.end());
    ASSERT_TRUE(sender.connection.SendAll(lines, std::chrono::seconds(30)));
    std::array<std::uint8_t, 1> more{};
    const platform::Result<std::size_t> received = sender.connection.RecvSome(more, test_support::kGenerousDeadline);
    ASSERT_TRUE(received.ok()) << received.error();
    EXPECT_EQ(*received, 0u);  // in order
    // The marker exists by the time the close arrives, so the close follows the marking.
    EXPECT_TRUE(fs::exists(folder.path() / "Folder" / job / "completed"));
  }
}

TEST(NetJobReceiver, ADiskTooFullForTheJobIsRefusedBeforeAnythingIsMade) {
  test_support::ScratchFolder folder;
  netjob::ReceiverOptions options;
  // Every free-space query answers 3 megabytes, whatever the path.
  options.freeMegabytes = [](const fs::path&) { return std::int64_t{3}; };
  RunningReceiver running(folder.path(), options);
  // 8 channels x 12,500 bytes x 100 lines: 9 MiB.
  netjob_test::Sender sender = Send(running.port(), MakeHeader("Artistri", 100000, 100));
  // "E002" tells a lack of space from the "E001" refusals.
  EXPECT_EQ(sender.reply, "E002");
  EXPECT_TRUE(running.WaitForText(std::string("Not enough free disk space! - ") + kWaiting));
  // The space check comes before the job's folder is made, so nothing is left.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
