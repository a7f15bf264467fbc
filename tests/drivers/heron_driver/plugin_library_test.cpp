// The built heron_driver.drv, loaded as the hosts load it: its exports and nothing else,
// its model table and capabilities, its dialogs refused where the host shows no dialogs
// (the port settings are still written back), and a job printed through the exports.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_settings.h"
#include "foundation/records/queue_entry.h"
#include "platform/settings_store.h"
#include "tests/drivers/heron_driver/heron_test_support.h"
#include "tests/drivers/heron_driver/rtl_stream_decoder.h"
#include "tests/drivers/plugin_library_fixture.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class HeronLibrary : public driver_test::PluginLibraryTest {
 protected:
  HeronLibrary() : PluginLibraryTest(HERON_DRIVER_FILE) {}

  // An empty file of `folder` that LPT1 stands for.
  static std::filesystem::path ParallelPortFile(const test_support::ScratchFolder& folder) {
    const std::filesystem::path file = folder.path() / "lp.prn";
    std::ofstream(file).flush();
    platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
    EXPECT_TRUE(store.setString(R"(SOFTWARE\QVR\Tessaro II\Ports)", "LPT1", file.string()).ok());
    return file;
  }
};

TEST_F(HeronLibrary, ExportsThePluginInterfaceAndNothingElse) {
  const char* exported[] = {"PrinterList",      "GetDevmodeLen",   "GetDefaultDevmode", "GetDevCaps",
                            "SetDevmode",       "IOPortSetup",     "SetPrinterMode",    "GetPrinterStatus",
                            "SetJobType",       "StartPrinterPage", "SendPrinterLine",  "SetUpdateQFunc",
                            "EndPrinterPage",   "AbortPrinterJob", "GetExtendedError",  "GetHeadsOrder"};
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  const char* absent[] = {"GetHeadsOrderFromDM", "GetPrintingMode", "ValidateDevmode", "GetLineNumber",
                          "_Z9LogPrintfPKcz"};
  for (const char* name : absent) EXPECT_EQ(library_.symbol(name), nullptr) << name;
}

TEST_F(HeronLibrary, ConfigurationExports) {
  EXPECT_EQ(get<GetDevmodeLenFn>("GetDevmodeLen")(), 162);
  EXPECT_EQ(get<GetDevCapsFn>("GetDevCaps")("Roland XJ-740"), 258);
  const PrinterListEntry* models = library_.printerList();
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(models[1].modelGroup, 29);
  EXPECT_STREQ(models[3].modelNames[1], "Roland LEC-540");
  EXPECT_EQ(models[4].modelGroup, 0);

  Bytes record(162, 0xEE);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")("Roland XJ-540", record.data());
  EXPECT_EQ(record[64], 6);
  EXPECT_EQ(record[161], 0);
  // Without a user interface the dialogs answer as cancelled: the record stays, and the
  // port settings are stored as they were.
  const Bytes before = record;
  EXPECT_EQ(get<SetDevmodeFn>("SetDevmode")(record.data(), nullptr, 0), 0);
  EXPECT_EQ(record, before);
  ASSERT_TRUE(heron::WritePortSettings("Roland XJ-540", {"10.0.0.9", heron::kNetworkPort}).ok());
  EXPECT_EQ(get<IOPortSetupFn>("IOPortSetup")("ignored", record.data()), 0);
  EXPECT_EQ(heron::ReadPortSettings("Roland XJ-540"), (heron::PortSettings{"10.0.0.9", heron::kNetworkPort}));
}

TEST_F(HeronLibrary, PrintsAJobIntoTheParallelPort) {
  constexpr char kModel[] = "Roland SJ-540";
  test_support::ScratchFolder folder;
  const std::filesystem::path file = ParallelPortFile(folder);

  Bytes record(162, 0);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")(kModel, record.data());
  record[153] = 3;  // planes 0 and 3 swapped
  record[156] = 0;
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  constexpr int kWidth = 50;
  const Bytes row = heron_test::InkedRow(kWidth, 6, 3);
  Bytes entry(QueueEntry::kSize, 0);
  ASSERT_EQ(get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get()), 0);
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  get<SetJobTypeFn>("SetJobType")(0);
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, kWidth, 2, entry.data() + 232);
  EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 0);
  EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 0);
  get<SetUpdateQFuncFn>("SetUpdateQFunc")(nullptr, entry.data());
  EXPECT_EQ(get<EndPrinterPageFn>("EndPrinterPage")(), 0);

  platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(heron_test::ReadFileBytes(file));
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_EQ(stream->lines.size(), 2u);
  EXPECT_FALSE(stream->lines[1].planes[0].empty());  // channel 3 goes first
  EXPECT_TRUE(stream->lines[1].planes[3].empty());
  char text[80] = "stale";
  EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

// The print server learns why a job's settings were refused from the error text.
TEST_F(HeronLibrary, ARefusedRecordEndsTheJobWithItsReason) {
  test_support::ScratchFolder folder;
  const std::filesystem::path file = ParallelPortFile(folder);

  Bytes record(162, 0);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")("Roland SJ-540", record.data());
  record[heron::field::kDensity] = 7;
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  const Bytes row = heron_test::InkedRow(8, 6, 0);
  Bytes entry(QueueEntry::kSize, 0);
  get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get());
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, 8, 1, entry.data() + 232);
  EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 1);
  char text[driverplugin::kExtendedErrorSize];
  EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 1);
  EXPECT_STREQ(text, "Unknown density 7");
}

}  // namespace
