// The built dune_driver.drv, loaded as the hosts load it: its exports and nothing else,
// the configuration exports, its dialogs refused where the host shows no dialogs, and a
// job printed through the exports to a simulated printer found through the settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/printer_address.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"
#include "tests/drivers/dune_driver/dune_stream_decoder.h"
#include "tests/drivers/dune_driver/zorur_simulator.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/wait_for.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The model name the driver lists, used to ask for its defaults and capabilities and to store its
// printer host.
constexpr char kModel[] = "MS ZoRur";
// The settings key where the print test puts the simulator's status and data ports, under value
// names built from the model name.
constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

// Each test opens the built library afresh; a failed open stops the test with the loader's error.
class DuneLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Result<driverplugin::DriverLibrary> opened = driverplugin::DriverLibrary::open(DUNE_DRIVER_FILE);
    ASSERT_TRUE(opened) << opened.error();
    library_ = std::move(*opened);
  }

  // Looks up an export by name as the given function pointer type, and fails the test with that
  // name when it is missing.
  template <class Function>
  Function get(const char* name) {
    Function function = library_.function<Function>(name);
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  driverplugin::DriverLibrary library_;
};

TEST_F(DuneLibrary, ExportsThePluginInterfaceAndNothingElse) {
  const char* exported[] = {"PrinterList",     "GetDevmodeLen",       "GetDefaultDevmode",      "SetDevmode",
                            "IOPortSetup",     "GetDevCaps",          "GetPrintingMode",        "GetHeadsOrderFromDM",
                            "SetPrinterMode",  "GetPrinterStatus",    "SetJobLenght",           "SetPreviewMemoryHandle",
                            "SupportSimpleLayout", "StartPrinterPage", "SendPrinterLine",       "EndPrinterPage",
                            "AbortPrinterJob", "GetExtendedError",    "GetHeadsOrder"};
  // Every plug-in entry point must be found by name, as a host's lookup would find it.
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  // These names must not be found, so the library offers none of them to a host that looks them
  // up.
  const char* absent[] = {"ValidateDevmode", "GetLineNumber", "SetUpdateQFunc", "SetJobType", "TestDraw",
                          "Cleaning",        "_Z9LogPrintfPKcz"};
  for (const char* name : absent) EXPECT_EQ(library_.symbol(name), nullptr) << name;
}

TEST_F(DuneLibrary, ConfigurationExports) {
  // The model list ends at an entry whose model group is 0, so exactly one model is listed here.
  const PrinterListEntry* models = library_.printerList();
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(models[0].modelGroup, 50);
  EXPECT_STREQ(models[0].modelNames[0], kModel);
  EXPECT_EQ(models[1].modelGroup, 0);
  // The record is 668 bytes, and GetDevCaps gives 0x202, the same 514 the default record holds in
  // its capabilities field.
  EXPECT_EQ(get<GetDevmodeLenFn>("GetDevmodeLen")(), 668);
  EXPECT_EQ(get<GetDevCapsFn>("GetDevCaps")(kModel), 0x202);

  // Filling with 0xEE first shows that GetDefaultDevmode writes the whole record: byte 667, the
  // last, must come back 0.
  Bytes record(668, 0xEE);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")(kModel, record.data());
  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  EXPECT_EQ(head.modelName(), kModel);
  EXPECT_EQ(head.recordVersion(), 520);
  EXPECT_EQ(head.channelCount(), 10);
  EXPECT_EQ(head.modelGroup(), 50);
  EXPECT_EQ(head.mediaWidth(), 3200);
  EXPECT_EQ(head.mediaLength(), 5000);
  EXPECT_EQ(head.horizontalResolution(), 600);
  EXPECT_EQ(head.capabilities(), 514);
  EXPECT_EQ(head.calibrationMode(), 4);
  EXPECT_EQ(record[41], 3);
  EXPECT_EQ(record[42], 3);
  EXPECT_EQ(record[667], 0);

  // Head order: positions 1 to 8 from 148, 9 to 16 from 160.
  record[148] = 9;
  // Byte 148 set to 9 and byte 160 set to 0 change the first and ninth positions of the order, and
  // the other positions keep what the default record gave them.
  record[160] = 0;
  Bytes order(16, 0xFF);
  EXPECT_EQ(get<GetHeadsOrderFromDMFn>("GetHeadsOrderFromDM")(record.data(), order.data(), 16), 1);
  EXPECT_EQ(order, (Bytes{9, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15}));

  struct Case {
    std::uint8_t letter;
    std::uint8_t dithering;
    const char* text;
  };
  // Letters A, H and C give their letter, and H with dithering 1 adds ' Error diffusion'; Z, even
  // with dithering 1, and a zero letter both give the model name.
  const Case cases[] = {{'A', 0, "A"}, {'H', 1, "H Error diffusion"}, {'C', 2, "C"}, {'Z', 1, kModel}, {0, 0, kModel}};
  for (const Case& c : cases) {
    record[dune::field::kPrintMode] = c.letter;
    record[dune::field::kDithering] = c.dithering;
    char text[256] = {};
    get<GetPrintingModeFn>("GetPrintingMode")(text, record.data(), sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

// Without a user interface both dialog exports return 0 and change neither the record nor the
// stored host.
TEST_F(DuneLibrary, DialogsAnswerCancelledWithoutAUserInterface) {
  ASSERT_TRUE(dune::StorePrinterHost(kModel, "printer.local"));
  Bytes record(668, 0);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")(kModel, record.data());
  const Bytes before = record;
  EXPECT_EQ(get<SetDevmodeFn>("SetDevmode")(record.data(), nullptr, 0), 0);
  EXPECT_EQ(get<IOPortSetupFn>("IOPortSetup")(kModel, record.data()), 0);
  EXPECT_EQ(record, before);
  EXPECT_EQ(dune::ReadPrinterHost(kModel), "printer.local");
}

TEST_F(DuneLibrary, PrintsAJobToThePrinterTheSettingsName) {
  dune_test::ZorurSimulator printer;
  // State 8 with 'Ready' answers question 1 and a single 'I' answers question 8, so
  // GetPrinterStatus below returns 1.
  printer.SetAnswer(1, dune_test::StateAnswer(8, "Ready"));
  printer.SetAnswer(8, Bytes{'I'});
  // The plug-in reaches the simulator through the settings: the host is stored for the model, and
  // the simulator's ephemeral ports under kPortsKey.
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(dune::StorePrinterHost(kModel, "127.0.0.1"));
  ASSERT_TRUE(store.setDword(kPortsKey, std::string(kModel) + " status port", printer.address().statusPort));
  ASSERT_TRUE(store.setDword(kPortsKey, std::string(kModel) + " data port", printer.address().dataPort));

  Bytes record(668, 0);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")(kModel, record.data());
  record[dune::field::kPrintMode] = 'A';
  driver_test::TestSeparation separation = driver_test::MakeSeparation(10);
  constexpr int kWidth = 40;
  // Three rows of 40 pixels at 10 bytes each, one byte per channel; only the middle row inks
  // channel 4, at 255 in every pixel.
  std::vector<Bytes> rows(3, Bytes(kWidth * 10, 0));
  for (int x = 0; x < kWidth; ++x) rows[1][static_cast<std::size_t>(x * 10 + 4)] = 255;
  Bytes entry(QueueEntry::kSize, 0);
  ASSERT_EQ(get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get()), 0);
  // The 1234 given here comes back as the decoded job's length.
  get<SetJobLenghtFn>("SetJobLenght")(1234, 0);
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  // A page 40 pixels wide and 3 rows high; its last argument points into the queue record whose
  // statistics are read at the end.
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, kWidth, 3, entry.data() + 232);
  for (const Bytes& row : rows) EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 0);
  EXPECT_EQ(get<EndPrinterPageFn>("EndPrinterPage")(), 0);
  char text[80];
  EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 0);
  Bytes inks(16, 0xFF);
  // Only the first ten entries are filled: index 9 holds 0, and index 10 keeps the 0xFF it started
  // with.
  get<GetHeadsOrderFn>("GetHeadsOrder")(inks.data(), 16);
  EXPECT_EQ(inks[9], 0);
  EXPECT_EQ(inks[10], 0xFF);
  (void)store.deleteValue(kPortsKey, std::string(kModel) + " status port");
  (void)store.deleteValue(kPortsKey, std::string(kModel) + " data port");

  // The simulator lists a connection's bytes only once it has closed, so the test waits for the
  // plug-in to close it.
  ASSERT_TRUE(test_support::WaitFor([&] { return !printer.jobs().empty(); }));
  platform::Result<dune_test::DecodedJob> decoded = dune_test::DecodeJob(printer.jobs()[0]);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->length, 1234);
  ASSERT_EQ(decoded->rows.size(), 3u);
  int dots = 0;
  // Each of the 40 pixels of channel 4 in the middle row must arrive with a nonzero level.
  for (int x = 0; x < kWidth; ++x) dots += dune_test::PixelLevel(decoded->rows[1].at(4), x) > 0;
  EXPECT_EQ(dots, kWidth);
  // The dots of channel 4 are counted in the queue record.
  const DotStatistics statistics =
      QueueEntry::decode(std::span<const std::uint8_t, QueueEntry::kSize>(entry.data(), QueueEntry::kSize)).statistics;
  std::int64_t counted = 0;
  // Levels 1 to 3 are summed and level 0 is left out; the 40 inked pixels must count 40.
  for (int level = 1; level <= 3; ++level) counted += statistics.dotCounts[4][static_cast<std::size_t>(level)];
  EXPECT_EQ(counted, kWidth);
}

}  // namespace
