// The print server's search for the plug-in that names its printer, and the job exports
// as the server calls them, against the test plug-ins.

#include "printsrv/driver_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/records/queue_entry.h"
#include "tests/drivers/test_driver_support.h"

namespace {

using test_driver::CallLog;
using test_driver::PluginFolder;
using test_driver::ScopedEnv;

// Each host searches only the given folder. A host binds at most once, so every case below builds
// a fresh one.
DriverHost HostFor(const PluginFolder& folder) { return DriverHost(DriverHost::Options{folder.str()}); }

TEST(DriverHostTest, BindsTheFirstPluginThatNamesThePrinterWithEveryRequiredExport) {
  PluginFolder folder;
  folder.install(test_driver::kFullPlugin);
  folder.install(test_driver::kRequiredOnlyPlugin);
  folder.install(test_driver::kIncompletePlugin);  // sorts first, names "Test Shared" and "Test JV-D"
  folder.install(test_driver::kNoModelsLibrary);
  // A file that is no library and a folder named like a plug-in sit among the plug-ins; every case
  // expects the search to pass over both without failing.
  folder.scratch().writeFile("broken.drv", "not a library");
  folder.scratch().makeFolder("folder.drv");

  struct Case {
    const char* printer;
    int result;
    std::string_view file;
  };
  // result is what LoadPrinterDriver returns: 1 bound, 0 nothing bound. file is the bound
  // plug-in's file name, empty when nothing binds. The last three rows show that matching is
  // exact: case counts, a prefix is no match, and an empty name binds nothing.
  const Case cases[] = {
      {"Test JV-A", 1, test_driver::kFullPlugin},
      {"Test JV-C", 1, test_driver::kRequiredOnlyPlugin},
      {"Test Shared", 1, test_driver::kRequiredOnlyPlugin},  // the incomplete one is passed over
      {"Test JV-D", 0, ""},                                  // named only by the incomplete one
      {"test jv-a", 0, ""},                                  // letter case counts
      {"Test JV", 0, ""},
      {"", 0, ""},
  };
  // A new host per case; a host that bound for one printer would refuse the next case.
  for (const Case& c : cases) {
    DriverHost host = HostFor(folder);
    EXPECT_EQ(host.LoadPrinterDriver(c.printer), c.result) << c.printer;
    // bound() must agree with the return value: true exactly when the load returned 1.
    EXPECT_EQ(host.bound(), c.result == 1) << c.printer;
    EXPECT_EQ(host.driverFile(), c.file) << c.printer;
  }
}

TEST(DriverHostTest, OfTwoPluginsNamingThePrinterTheFirstByNameWinsAndStaysBound) {
  PluginFolder folder;
  // Three copies of one full plug-in under different names. "Alpha.drv" comes first whether names
  // are compared byte by byte or ignoring case, so this case does not tell those orders apart.
  folder.install(test_driver::kFullPlugin, "zeta.drv");
  folder.install(test_driver::kFullPlugin, "Alpha.drv");
  folder.install(test_driver::kFullPlugin, "beta.drv");
  DriverHost host = HostFor(folder);
  ASSERT_EQ(host.LoadPrinterDriver("Test JV-B"), 1);
  EXPECT_EQ(host.driverFile(), "Alpha.drv");
  EXPECT_EQ(host.LoadPrinterDriver("Test JV-B"), 0);  // a host binds once
  // The refused second load leaves the first binding and its file in place.
  EXPECT_EQ(host.driverFile(), "Alpha.drv");
}

TEST(DriverHostTest, AnEmptyFolderBindsNothing) {
  PluginFolder folder;
  DriverHost host = HostFor(folder);
  EXPECT_EQ(host.LoadPrinterDriver("Test JV-A"), 0);
  EXPECT_FALSE(host.bound());
}

// The job as the print server drives it, with the entry the plug-in writes into.
class DriverHostJobTest : public testing::Test {
 protected:
  // Binds the full plug-in before any job call. The separation has two bytes a pixel: ink 0 reads
  // byte 1, ink 3 reads byte 0, and every other ink is not printed. The statistics test below
  // counts dots from exactly this mapping. The entry is stored in byte form, which is what the
  // host hands to the plug-in.
  void SetUp() override {
    folder_.install(test_driver::kFullPlugin);
    ASSERT_EQ(host_.LoadPrinterDriver("Test JV-A"), 1);
    separation_.channelCount = 2;
    separation_.inkChannels.fill(kInkNotPrinted);
    separation_.inkChannels[0] = 1;  // ink 0 is fed by the second byte of a pixel
    separation_.inkChannels[3] = 0;
    QueueEntry entry;
    entry.jobName = "JOB1";
    entry.status = kQueuePrinting;
    entry.customer = "Customer of the job";
    entry.encode(entry_);
  }

  // Decodes the bytes the plug-in may have written into, so that tests see its changes.
  QueueEntry entry() const { return QueueEntry::decode(entry_); }

  // Records each call the test plug-in receives, by export name, with its arguments as text.
  CallLog log_;
  PluginFolder folder_;
  // Built from folder_, so folder_ must be declared above host_: members are initialised in
  // declaration order.
  DriverHost host_{DriverHost::Options{folder_.str()}};
  ColorSepData separation_{};
  QueueEntryBytes entry_{};
};

// A 200-byte record offered to the full plug-in, which expects 252. The host refuses it, names
// both lengths and the plug-in's file, and never calls the plug-in's export.
TEST_F(DriverHostJobTest, RefusesASettingsRecordOfAnotherLengthThanThePlugins) {
  std::vector<std::uint8_t> shortRecord(test_driver::kRequiredOnlyRecordLength, 1);
  platform::Status refused = host_.SetPrinterMode(shortRecord, &separation_);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The job's settings record has 200 bytes; test_driver.drv expects 252");
  EXPECT_TRUE(log_.calls("SetPrinterMode").empty());

  std::vector<std::uint8_t> record(test_driver::kFullRecordLength);
  // Bytes 0 to 251 counting up, with no wrap below 256, so the logged hex proves the record
  // reached the plug-in whole and in order.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(host_.SetPrinterMode(record, &separation_).ok());
  auto calls = log_.calls("SetPrinterMode");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(test_driver::HexBytes(calls[0].args[0]), record);
  // The second logged argument is the separation's channelCount.
  EXPECT_EQ(calls[0].args[1], "2");
}

TEST_F(DriverHostJobTest, StatusWaitsUntilTheDeviceIsReadyAndReportsInTheEntry) {
  // The test plug-in answers "not ready" to its first two polls. Each of those returns 0 and
  // writes the text and kQueuePrinterNotReady into the entry. The third poll returns nonzero and
  // sets the status back to printing, and the customer field survives every write.
  ScopedEnv notReady("TESSARO_TEST_DRIVER_NOT_READY", "2");
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(host_.GetPrinterStatus(entry_), 0);
    EXPECT_EQ(entry().statusText, "Test printer not ready");
    EXPECT_EQ(entry().status, kQueuePrinterNotReady);
  }
  EXPECT_NE(host_.GetPrinterStatus(entry_), 0);
  EXPECT_EQ(entry().status, kQueuePrinting);
  EXPECT_EQ(entry().customer, "Customer of the job");
}

// Globals, because the update callback is a plain function with no context. g_updateEntry must
// point at the entry before the host can call it.
int g_updates = 0;
std::string g_statusSeenByUpdate;
QueueEntryBytes* g_updateEntry = nullptr;

// Counts its calls and records the entry's status text at the moment of the call, together with
// the wait argument. It answers kQueueDeleteRequested.
int CountingUpdate(int wait) {
  ++g_updates;
  g_statusSeenByUpdate = QueueEntry::decode(*g_updateEntry).statusText + " wait=" + std::to_string(wait);
  return kQueueDeleteRequested;
}

TEST_F(DriverHostJobTest, PageLinesAndEndGoToThePluginWithTheEntrysStatistics) {
  ScopedEnv repeat("TESSARO_TEST_DRIVER_REPEAT_LINE", "1");
  std::vector<std::uint8_t> record(test_driver::kFullRecordLength);
  ASSERT_TRUE(host_.SetPrinterMode(record, &separation_).ok());
  // 2^32 + 5: the plug-in logs the low half "5" and the high half "1" separately.
  EXPECT_TRUE(host_.SetJobLenght((std::int64_t{1} << 32) + 5));
  EXPECT_TRUE(host_.SetJobType(3));
  const std::vector<std::uint8_t> preview = {1, 2, 3, 4, 5, 6};
  // Six bytes for a preview 2 pixels wide and 1 high, so 3 bytes a pixel.
  EXPECT_TRUE(host_.SetPreviewMemoryHandle(preview, 2, 1));
  EXPECT_TRUE(host_.SupportsSimpleLayout());
  EXPECT_TRUE(host_.HasGetHeadsOrder());
  host_.StartPrinterPage(10, 20, 3, 3, entry_);

  // Lines of 3 pixels of 2 bytes, sent the way the server does: the plug-in's line number
  // decides which line comes next, so line 1 is sent twice.
  const std::vector<std::vector<std::uint8_t>> lines = {
      {0, 200, 0, 0, 0, 0}, {50, 100, 0, 255, 0, 0}, {0, 0, 0, 0, 0, 10}};
  int line = 0;
  while (line < 3) {
    ASSERT_EQ(host_.SendPrinterLine(lines[std::size_t(line)].data()), 0);
    std::optional<int> next = host_.GetLineNumber();
    ASSERT_TRUE(next.has_value());
    line = *next + 1;
  }
  // Resets the counter and aims the callback at this entry before registering it.
  g_updates = 0;
  g_updateEntry = &entry_;
  EXPECT_TRUE(host_.SetUpdateQFunc(CountingUpdate, entry_));
  host_.EndPrinterPage();

  std::vector<std::string> sentLines;
  for (const auto& call : log_.calls("SendPrinterLine")) sentLines.push_back(call.args[0]);
  EXPECT_EQ(sentLines, (std::vector<std::string>{"0", "1", "1", "2"}));
  EXPECT_EQ(test_driver::HexBytes(log_.calls("SendPrinterLine")[1].args[1]), lines[1]);
  auto lengths = log_.calls("SetJobLenght");
  ASSERT_EQ(lengths.size(), 1u);
  EXPECT_EQ(lengths[0].args, (std::vector<std::string>{"5", "1"}));
  auto page = log_.calls("StartPrinterPage");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].args, (std::vector<std::string>{"10", "20", "3", "3"}));

  // Drop levels declared at page start; dots counted per ink from the pixel byte the
  // separation names: ink 0 (byte 1) got 200 once, 100 and 255 twice each (line 1 came
  // twice) and 10 once; ink 3 (byte 0) 50 twice.
  DotStatistics statistics = entry().statistics;
  EXPECT_EQ(statistics.levelCount, 3);
  EXPECT_EQ(statistics.dropSizes[1], 7);
  EXPECT_EQ(statistics.dropSizes[3], 21);
  // Per the existing trace, 200 once and 255 twice both count at level 3 (1 + 2 = 3), 100 twice at
  // level 2, and 10 once at level 1. Ink 3's 50, sent twice, counts at level 1.
  EXPECT_EQ(statistics.dotCounts[0][3], 3);
  EXPECT_EQ(statistics.dotCounts[0][2], 2);
  EXPECT_EQ(statistics.dotCounts[0][1], 1);
  EXPECT_EQ(statistics.dotCounts[3][1], 2);
  EXPECT_EQ(statistics.dotCounts[1][1], 0);
  EXPECT_EQ(entry().customer, "Customer of the job");

  EXPECT_EQ(g_updates, 1);
  // The callback ran once, inside EndPrinterPage, after the plug-in had written "Test page ending"
  // into the entry.
  EXPECT_EQ(g_statusSeenByUpdate, "Test page ending wait=1");
  auto names = log_.names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "UpdateQFunc");
  EXPECT_EQ(names.back(), "EndPrinterPage");
  EXPECT_EQ(log_.calls("UpdateQFunc")[0].args[0], "3");
}

TEST_F(DriverHostJobTest, AFailedLineLeavesTheErrorTextToFetch) {
  ScopedEnv failAt("TESSARO_TEST_DRIVER_FAIL_AT_LINE", "2");
  std::vector<std::uint8_t> record(test_driver::kFullRecordLength);
  ASSERT_TRUE(host_.SetPrinterMode(record, &separation_).ok());
  host_.StartPrinterPage(0, 0, 1, 5, entry_);
  const std::uint8_t row[2] = {0, 0};
  EXPECT_EQ(host_.SendPrinterLine(row), 0);
  EXPECT_NE(host_.SendPrinterLine(row), 0);
  EXPECT_NE(host_.SendPrinterLine(row), 0);
  EXPECT_EQ(host_.GetExtendedError(), "Test link lost at call 2");
}

// Only the required exports exist here. Each optional call reports false or no value instead of
// reaching the plug-in.
TEST(DriverHostTest, OptionalExportsAbsentFromAPluginAreNeverCalled) {
  PluginFolder folder;
  folder.install(test_driver::kRequiredOnlyPlugin);
  DriverHost host = HostFor(folder);
  ASSERT_EQ(host.LoadPrinterDriver("Test JV-C"), 1);
  QueueEntryBytes entry{};
  EXPECT_FALSE(host.SetJobLenght(1));
  EXPECT_FALSE(host.SetJobType(1));
  EXPECT_FALSE(host.SetPreviewMemoryHandle({}, 0, 0));
  EXPECT_FALSE(host.SetUpdateQFunc(CountingUpdate, entry));
  EXPECT_FALSE(host.GetLineNumber().has_value());
  EXPECT_FALSE(host.GetExtendedError().has_value());
  EXPECT_FALSE(host.SupportsSimpleLayout());
  EXPECT_FALSE(host.HasGetHeadsOrder());
}

}  // namespace
