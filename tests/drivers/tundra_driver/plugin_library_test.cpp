// The built tundra_driver.drv, loaded as the hosts load it: its exports and nothing else,
// its model table and default records, the configuration exports, a job printed through
// the exports into a file port, and jobs whose record it cannot print.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/drivers/plugin_library_fixture.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/drivers/tundra_driver/tundra_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace tundra_test;
using namespace tundra_stream;
using Bytes = std::vector<std::uint8_t>;

using platform::kPortsSettingsKey;
constexpr std::string_view kIoSetupKey = R"(SOFTWARE\QVR\Tessaro II\IOSetup)";

class TundraLibrary : public driver_test::PluginLibraryTest {
 protected:
  TundraLibrary() : PluginLibraryTest(TUNDRA_DRIVER_FILE) {}

  // Settings values a test sets are removed again, so tests do not see each other's.
  void setPort(const std::string& name, const std::string& value) {
    ASSERT_TRUE(store_.setString(kPortsSettingsKey, name, value).ok());
    cleanups_.push_back({std::string(kPortsSettingsKey), name});
  }
  void setBeltPort(const std::string& model, std::int32_t port) {
    Bytes bytes(4);
    platform::storeLE<std::int32_t>(bytes, 0, port);
    ASSERT_TRUE(store_.setBinary(kIoSetupKey, model, bytes).ok());
    cleanups_.push_back({std::string(kIoSetupKey), model});
  }
  void TearDown() override {
    for (const auto& [key, name] : cleanups_) (void)store_.deleteValue(key, name);
  }

  Bytes defaultRecord(const char* model) {
    Bytes record(252, 0xEE);
    get<GetDefaultDevmodeFn>("GetDefaultDevmode")(model, record.data());
    return record;
  }

  platform::SettingsStore store_ = platform::SettingsStore::fromEnvironment();
  std::vector<std::pair<std::string, std::string>> cleanups_;
};

TEST_F(TundraLibrary, ExportsThePluginInterfaceAndNothingElse) {
  const char* exported[] = {"PrinterList",      "GetDevmodeLen",    "GetDefaultDevmode", "SetDevmode",
                            "IOPortSetup",      "GetDevCaps",       "GetHeadsOrderFromDM", "SetPrinterMode",
                            "GetPrinterStatus", "StartPrinterPage", "SendPrinterLine",   "SetUpdateQFunc",
                            "EndPrinterPage",   "AbortPrinterJob",  "GetExtendedError",  "GetHeadsOrder"};
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  // Without these the workstation takes every stored record of the right length and shows
  // no print-mode text; the plug-in checks a record when a job starts with it.
  const char* absent[] = {"ValidateDevmode", "GetPrintingMode", "TestDraw", "Cleaning", "SetJobLenght",
                          "SetPreviewMemoryHandle", "SupportSimpleLayout", "SetJobType", "GetLineNumber",
                          // The foundation and the port layer linked in stay hidden.
                          "_Z9LogPrintfPKcz", "_Z16ReadDebugLogFlagv", "_Z16StartHalftoneriiiiiiRK12ColorSepData"};
  for (const char* name : absent) EXPECT_EQ(library_.symbol(name), nullptr) << name;
}

TEST_F(TundraLibrary, ListsTheModelsOfItsFamilies) {
  const std::vector<std::pair<int, std::vector<std::string>>> expected = {
      {25, {"Mimaki JV5-130.4C", "Mimaki JV5-160.4C", "Mimaki JV5-320.4C"}},
      {25, {"Mimaki JV5-130.6C", "Mimaki JV5-160.6C", "Mimaki JV5-320.6C"}},
      {25, {"Mimaki JV5-130.8C", "Mimaki JV5-160.8C", "Mimaki JV5-320.8C"}},
      {30, {"Mimaki JV33-130.4C", "Mimaki JV33-160.4C"}},
      {30, {"Mimaki JV33-130.6C", "Mimaki JV33-160.6C"}},
      {30, {"MS Flat33-160.4C", "MS Flat33-160.6C"}},
      {34, {"MS JP5-130.4C", "MS JP5-160.4C", "MS JP5-320.4C"}},
      {34, {"MS JP5-130.6C", "MS JP5-160.6C", "MS JP5-320.6C"}},
      {34, {"MS JP5-130.8C", "MS JP5-160.8C", "MS JP5-320.8C"}},
      {35, {"MS JP5HS-160.8C"}},
  };
  const PrinterListEntry* table = library_.printerList();
  ASSERT_NE(table, nullptr);
  std::size_t row = 0;
  for (; table[row].modelGroup != 0; ++row) {
    ASSERT_LT(row, expected.size());
    EXPECT_EQ(table[row].modelGroup, expected[row].first);
    std::vector<std::string> names;
    for (int slot = 0; slot < kPrinterListNameSlots && table[row].modelNames[slot] != nullptr; ++slot)
      names.emplace_back(table[row].modelNames[slot]);
    EXPECT_EQ(names, expected[row].second) << "row " << row;
  }
  EXPECT_EQ(row, expected.size());
}

TEST_F(TundraLibrary, DefaultRecordsFollowTheModelName) {
  struct Case {
    const char* model;
    int channels;
    int group;
    int width;
  };
  const Case cases[] = {
      {"Mimaki JV5-130.4C", 4, 25, 1300}, {"Mimaki JV5-320.8C", 8, 25, 3200}, {"Mimaki JV33-160.6C", 6, 30, 1600},
      {"MS Flat33-160.4C", 4, 30, 1600},  {"MS JP5-130.6C", 6, 34, 1300},     {"MS JP5HS-160.8C", 8, 35, 1600},
      {"Unknown printer", 0, 0, 0},
  };
  EXPECT_EQ(get<GetDevmodeLenFn>("GetDevmodeLen")(), 252);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const Bytes record = defaultRecord(c.model);
    const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
    EXPECT_EQ(head.modelName(), c.model);
    EXPECT_EQ(head.channelCount(), c.channels);
    EXPECT_EQ(head.modelGroup(), c.group);
    EXPECT_EQ(head.mediaWidth(), c.width);
    EXPECT_EQ(head.mediaLength(), 3000);
    EXPECT_EQ(head.horizontalResolution(), 720);
    EXPECT_EQ(head.verticalResolution(), 720);
    EXPECT_EQ(head.recordVersion(), 104);
    EXPECT_EQ(head.calibrationMode(), 4);
    EXPECT_EQ(head.subType(), 3);
    EXPECT_EQ(head.dotSetting(), 0);
    EXPECT_EQ(head.capabilities(), 2);
    EXPECT_EQ(head.flags(), 0);
    EXPECT_EQ(head.calibrationVersion(), 0);
    EXPECT_EQ(head.calibrationName(), "");
    EXPECT_EQ(record[149], 4);  // print-mode index
    EXPECT_EQ(record[150], 8);  // passes
    EXPECT_EQ(record[173], 15);  // all heads
    EXPECT_EQ(Bytes(record.begin() + 156, record.begin() + 164), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    // Everything else is zero, the ink ids included.
    for (std::size_t i : {std::size_t{40}, std::size_t{108}, std::size_t{131}, std::size_t{152}, std::size_t{172},
                          std::size_t{174}, std::size_t{251}})
      EXPECT_EQ(record[i], 0) << "byte " << i;
  }
}

TEST_F(TundraLibrary, CopiesTheHeadOrderOfARecord) {
  Bytes record = defaultRecord("MS JP5-160.6C");
  std::copy_n(Bytes{5, 4, 3, 2, 1, 0}.begin(), 6, record.begin() + 156);
  std::uint8_t order[16];
  for (int i = 0; i < 16; ++i) order[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(get<GetHeadsOrderFromDMFn>("GetHeadsOrderFromDM")(record.data(), order, 16), 1);
  EXPECT_EQ(Bytes(order, order + 10), (Bytes{5, 4, 3, 2, 1, 0, 6, 7, 8, 9}));
}

TEST_F(TundraLibrary, PortSettingsAndCapabilities) {
  auto caps = get<GetDevCapsFn>("GetDevCaps");
  auto portSetup = get<IOPortSetupFn>("IOPortSetup");
  Bytes record = defaultRecord("Mimaki JV5-160.4C");
  cleanups_.push_back({std::string(kIoSetupKey), "Mimaki JV5-160.4C"});
  EXPECT_EQ(portSetup("Mimaki JV5-160.4C", record.data()), 0);
  EXPECT_EQ(store_.readBinary(kIoSetupKey, "Mimaki JV5-160.4C"), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(caps("Mimaki JV5-160.4C"), 0x42);

  // A Flat33 with a belt port prints copies itself; without a user interface its port dialog
  // cannot be shown and the stored port stays.
  setBeltPort("MS Flat33-160.6C", 3);
  EXPECT_EQ(caps("MS Flat33-160.6C"), 0x43);
  EXPECT_EQ(portSetup("MS Flat33-160.6C", record.data()), 0);
  EXPECT_EQ(caps("MS Flat33-160.6C"), 0x43);
  EXPECT_EQ(caps("MS Flat33-160.4C"), 0x42);

  // Nor can the settings dialog: the record stays as it was, as on Cancel.
  const Bytes before = record;
  EXPECT_EQ(get<SetDevmodeFn>("SetDevmode")(record.data(), nullptr, 0), 0);
  EXPECT_EQ(record, before);
}

TEST_F(TundraLibrary, PrintsAJobIntoAFilePort) {
  constexpr char kModel[] = "MS JP5-160.6C";
  test_support::ScratchFolder folder;
  const std::string file = (folder.path() / "job.prn").string();
  setPort(kModel, "FILE:" + file);

  const RecordBytes record = MakeRecord(kModel, 3);
  TestSeparation separation = MakeSeparation(6);
  const TestPage page = MakePage(61, 6, "wg2wg");
  EntryBytes entry{};
  ASSERT_EQ(get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get()), 0);
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, page.width, 5, entry.data() + 232);
  for (const Bytes& row : page.rows) EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 0);
  get<SetUpdateQFuncFn>("SetUpdateQFunc")(nullptr, entry.data());
  EXPECT_EQ(get<EndPrinterPageFn>("EndPrinterPage")(), 0);
  char text[80];
  EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 1);
  EXPECT_STREQ(text, "");

  std::ifstream in(file, std::ios::binary);
  const Bytes printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The same stream the plug-in's code sends to a simulated printer.
  SimulatedJob reference;
  reference.print(record, *separation.data, page);
  EXPECT_EQ(printed, reference.printer.received());
  platform::Result<DecodedStream> decoded = DecodeStream(printed);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(QueueEntry::decode(entry).statistics, reference.decodedEntry().statistics);
  EXPECT_EQ(QueueEntry::decode(entry).statistics.dotCounts[2][3], decoded->dotCounts(0x02, page.width)[3]);
}

// The workstation hands on every stored record of the right length, so the plug-in is the
// one to refuse a record it cannot print: when the job starts with it, before the printer
// is asked anything. The job then ends at its first line with the reason.
TEST_F(TundraLibrary, AJobWithARecordItCannotPrintIsRefusedBeforeThePrinterIsAsked) {
  constexpr char kModel[] = "Mimaki JV5-160.6C";
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // written over the default record
    const char* refusal;  // null: the job prints
  };
  const Case cases[] = {
      {"older record version", {{144, 103}}, "Settings record version 103 is not 104"},
      {"no channels", {{64, 0}}, "Channel count 0 is not 1 to 8"},
      {"nine channels", {{64, 9}}, "Channel count 9 is not 1 to 8"},
      {"unknown dot size", {{152, 6}}, "Unknown dot size 6"},
      {"ten ink layers", {{153, 9}}, "Overprinting of 10 ink layers"},
      {"head order repeats a channel", {{157, 0}}, "Head order does not place each of the 6 channels once"},
      {"head order out of range", {{157, 6}}, "Head order does not place each of the 6 channels once"},
      // The identity order is printed whatever the record's order holds.
      {"identity order asked", {{157, 0}, {60, 1}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchFolder folder;
    const std::filesystem::path file = folder.path() / "job.prn";
    setPort(kModel, "FILE:" + file.string());
    RecordBytes record = MakeRecord(kModel, 3);
    for (const auto& [offset, value] : c.bytes) record[offset] = value;
    TestSeparation separation = MakeSeparation(6);
    const TestPage page = MakePage(24, 6, "g");
    EntryBytes entry{};

    get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get());
    // Refused or not, the job is not held waiting for the printer.
    ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
    EXPECT_EQ(entry[180], 0);
    EXPECT_EQ(get<StartPrinterPageFn>("StartPrinterPage")(0, 0, page.width, 1, entry.data() + 232),
              c.refusal != nullptr ? 1 : 0);
    EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(page.rows[0].data()), c.refusal != nullptr ? 1 : 0);
    char text[80];
    get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text);
    if (c.refusal != nullptr) {
      EXPECT_STREQ(text, c.refusal);
      EXPECT_FALSE(std::filesystem::exists(file)) << "the printer's port was opened";
      continue;  // the server calls nothing more of a job whose line was refused
    }
    get<SetUpdateQFuncFn>("SetUpdateQFunc")(nullptr, entry.data());
    get<EndPrinterPageFn>("EndPrinterPage")();
    EXPECT_STREQ(text, "");
    std::ifstream in(file, std::ios::binary);
    platform::Result<DecodedStream> decoded =
        DecodeStream(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_FALSE(decoded->blocks.empty());
  }
}

TEST_F(TundraLibrary, APortThatNamesNoPrinterIsNotFound) {
  setPort("Mimaki JV5-160.4C", "COM9");
  const RecordBytes record = MakeRecord("Mimaki JV5-160.4C", 0);
  TestSeparation separation = MakeSeparation(4);
  EntryBytes entry{};
  get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get());
  EXPECT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 0);
  EXPECT_EQ(platform::loadFixedText(entry, 100, 80), "Printer not found!");
  EXPECT_EQ(entry[180], kQueuePrinterNotReady);
}

}  // namespace
