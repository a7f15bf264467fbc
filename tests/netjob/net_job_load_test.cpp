// Twenty senders at once on loopback: the receiver serves one job at a time while the
// others wait for their turn, and every job arrives whole, each channel file byte for byte
// as its sender coded it, raw or run-length, whatever order the queue gave them.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "netjob/tiff_channel_writer.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using netjob_test::Bytes;

constexpr int kSenders = 20;
constexpr int kLines = 24;
constexpr int kChannels = 8;
constexpr auto kSenderDeadline = std::chrono::seconds(120);

// A row unique to its job, line and channel, with zero runs for the coder to pack.
Bytes Row(int job, int line, int channel, std::size_t length) {
  Bytes row(length);
  for (std::size_t i = 0; i < length; ++i)
    row[i] = (i / static_cast<std::size_t>(3 + channel)) % 4 == 0
                 ? 0
                 : static_cast<std::uint8_t>(job * 131 + line * 17 + channel * 7 + static_cast<int>(i));
  return row;
}

struct LoadJob {
  netjob::NetJobHeader header;
  int bits = 0;
  std::size_t rowLength = 0;

  // Toshin and Artistri, raw and coded, of different widths, so jobs differ in every way
  // the receiver cares about.
  explicit LoadJob(int index) {
    const bool toshin = index % 2 == 0;
    const int width = 1000 + 37 * index;
    header = netjob_test::MakeHeader(toshin ? "Toshin" : "Artistri", width, kLines);
    header.jobName = "Load" + std::to_string(index);
    header.lineCoding = index % 4 < 2 ? 1 : 0;
    bits = toshin ? 2 : 1;
    rowLength = toshin ? static_cast<std::size_t>(width + 3) / 4 : static_cast<std::size_t>(width + 7) / 8;
  }

  Bytes Stream(int index) const {
    Bytes stream;
    for (int line = 0; line < kLines; ++line) {
      std::vector<Bytes> rows;
      for (int c = 0; c < kChannels; ++c) {
        const Bytes row = Row(index, line, c, rowLength);
        rows.push_back(header.lineCoding != 0 ? netjob::PackLineRle(row) : row);
      }
      const Bytes record = netjob_test::Line(rows);
      stream.insert(stream.end(), record.begin(), record.end());
    }
    return stream;
  }

  Bytes ChannelFile(int index, int channel) const {
    const auto head = netjob::ChannelFileHeader(static_cast<std::uint32_t>(header.width), kLines,
                                                bits, static_cast<std::uint32_t>(rowLength));
    Bytes file(head.begin(), head.end());
    for (int line = 0; line < kLines; ++line) {
      const Bytes row = Row(index, line, channel, rowLength);
      file.insert(file.end(), row.begin(), row.end());
    }
    return file;
  }
};

// What one sender saw: the reply to its header, whether its lines went out, and whether
// the receiver closed the connection in order after taking them.
struct SenderOutcome {
  std::string reply;
  bool sent = false;
  bool closedByReceiver = false;
};

TEST(NetJobLoad, TwentyConcurrentSendersEachArriveByteForByte) {
  test_support::ScratchFolder folder;
  netjob_test::RunningReceiver running(folder.path());
  std::vector<LoadJob> jobs;
  for (int i = 0; i < kSenders; ++i) jobs.emplace_back(i);

  std::vector<SenderOutcome> outcomes(kSenders);
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i) {
    senders.emplace_back([&, i] {
      const Bytes stream = jobs[i].Stream(i);
      netjob_test::Sender sender = netjob_test::Send(running.port(), jobs[i].header);
      SenderOutcome& outcome = outcomes[i];
      outcome.reply = sender.reply;
      if (sender.reply != "QVR@") return;
      outcome.sent = sender.connection.SendAll(stream, kSenderDeadline);
      outcome.closedByReceiver = netjob_test::EndJob(sender);
    });
  }
  for (std::thread& sender : senders) sender.join();

  for (int i = 0; i < kSenders; ++i) {
    SCOPED_TRACE("sender " + std::to_string(i));
    EXPECT_EQ(outcomes[i].reply, "QVR@");
    EXPECT_TRUE(outcomes[i].sent);
    EXPECT_TRUE(outcomes[i].closedByReceiver);
    const fs::path job = folder.path() / "Folder" / jobs[i].header.jobName;
    ASSERT_TRUE(test_support::WaitFor([&] { return fs::exists(job / "completed"); }));
    for (int c = 0; c < kChannels; ++c) {
      char name[8];
      std::snprintf(name, sizeof name, "%02d.tif", c + 1);
      EXPECT_EQ(netjob_test::ReadFile(job / name), jobs[i].ChannelFile(i, c)) << name;
    }
  }
  // The receiver is back to waiting with no error beside it, and made no folder beyond the jobs.
  EXPECT_TRUE(running.WaitForText("Waiting for job request..."));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "Folder"), fs::directory_iterator()), kSenders);
}

}  // namespace
