// The built cobalt_driver.drv, loaded as the hosts load it: its exports and nothing else,
// the defaults of each model, the configuration exports, its dialogs refused where the
// host shows none, and a job through the exports into a receiver on the port jobnetd is
// set to.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/cobalt_driver/receiver_host.h"
#include "drivers/driver_interface.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/printer_list.h"
#include "foundation/records/queue_entry.h"
#include "netjob/jobnetd_settings.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"
#include "tests/drivers/plugin_library_fixture.h"
#include "tests/drivers/test_separation.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Loads the built driver library through PluginLibraryTest and calls its exports by name, as a
// host would. Defaults fills a 158-byte buffer, prefilled with 0xAA, from GetDefaultDevmode, so a
// byte the export leaves unwritten would show as 0xAA. The tests check which symbols are exported
// and which are absent, the model table and each model's defaults, the mode text and head order
// exports, and that the dialog exports return 0 without a user interface. A last test sends one
// page through SetPrinterMode, GetPrinterStatus, StartPrinterPage, SendPrinterLine and
// EndPrinterPage to a receiver on the port stored in jobnetd's settings, then checks the files it
// writes.
class CobaltLibrary : public driver_test::PluginLibraryTest {
 protected:
  CobaltLibrary() : PluginLibraryTest(COBALT_DRIVER_FILE) {}

  Bytes Defaults(const char* model) {
    Bytes record(158, 0xAA);
    get<GetDefaultDevmodeFn>("GetDefaultDevmode")(model, record.data());
    return record;
  }
};

TEST_F(CobaltLibrary, ExportsThePluginInterfaceAndNothingElse) {
  const char* exported[] = {"PrinterList",      "GetDevmodeLen",    "GetDefaultDevmode", "GetDevCaps",
                            "SetDevmode",       "IOPortSetup",      "GetPrintingMode",   "GetHeadsOrderFromDM",
                            "SetPrinterMode",   "GetPrinterStatus", "StartPrinterPage",  "SendPrinterLine",
                            "EndPrinterPage",   "AbortPrinterJob",  "GetExtendedError",  "GetHeadsOrder"};
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  // A mangled C++ name is among the absent symbols, so internal functions must stay out of the
  // export table as well as the unlisted plugin calls.
  const char* absent[] = {"ValidateDevmode", "SetUpdateQFunc", "GetLineNumber", "SetJobType",
                          "SetJobLenght",    "TestDraw",       "Cleaning",      "_Z9LogPrintfPKcz"};
  for (const char* name : absent) EXPECT_EQ(library_.symbol(name), nullptr) << name;
  EXPECT_EQ(get<GetDevmodeLenFn>("GetDevmodeLen")(), 158);
  EXPECT_EQ(get<GetDevCapsFn>("GetDevCaps")("Toshin 2030"), 6);
  // The table is read until an entry with group 0, which ends it after three models here.
  const PrinterListEntry* models = library_.printerList();
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(models[0].modelGroup, 12);
  EXPECT_STREQ(models[0].modelNames[0], "Dupont Artistri 2020");
  EXPECT_EQ(models[1].modelGroup, 26);
  EXPECT_STREQ(models[1].modelNames[0], "Dupont Artistri 3320");
  EXPECT_EQ(models[2].modelGroup, 55);
  EXPECT_STREQ(models[2].modelNames[0], "Toshin 2030");
  EXPECT_EQ(models[3].modelGroup, 0);
}

TEST_F(CobaltLibrary, DefaultsFollowTheModelNumber) {
  struct Case {
    const char* model;
    std::int32_t group;
    std::int32_t widthMm;
    std::uint8_t depth;  // byte 41
    std::uint8_t dropSizes;
    std::uint8_t dotSize;
  };
  // Groups 12, 26 and 55 choose the width, depth byte and drop-size defaults; an unknown name gets
  // group 0 and width 0 but the shared defaults for everything else.
  const Case cases[] = {
      {"Dupont Artistri 2020", 12, 1800, 1, 0, 0},
      {"Dupont Artistri 3320", 26, 3300, 1, 0, 0},
      {"Toshin 2030", 55, 1800, 3, 3, 3},
      {"Artistri 3320 or 2020", 12, 1800, 1, 0, 0},  // the first number of the table wins
      {"Unknown", 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const Bytes record = Defaults(c.model);
    const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
    EXPECT_EQ(head.modelName(), c.model);
    EXPECT_EQ(platform::loadLE<std::int32_t>(record, devmode::kModelGroupOffset), c.group);
    EXPECT_EQ(platform::loadLE<std::int32_t>(record, devmode::kMediaWidthOffset), c.widthMm);
    EXPECT_EQ(platform::loadLE<std::int32_t>(record, devmode::kMediaLengthOffset), 3000);
    EXPECT_EQ(record[devmode::kSubTypeOffset], c.depth);
    EXPECT_EQ(record[devmode::kDotSettingOffset], c.dropSizes);
    EXPECT_EQ(record[149], c.dotSize);
    EXPECT_EQ(head.horizontalResolution(), 600);
    EXPECT_EQ(head.verticalResolution(), 360);
    EXPECT_EQ(platform::loadLE<std::int32_t>(record, devmode::kCapabilitiesOffset), 6);
    EXPECT_EQ(head.channelCount(), 8);
    EXPECT_EQ(record[devmode::kCalibrationModeOffset], 4);
    EXPECT_EQ(platform::loadLE<std::int16_t>(record, devmode::kRecordVersionOffset), 10);
    EXPECT_EQ(record[148], 1);
    // Bytes 150 to 157 hold the head order, 0 to 7 by default; with bytes 148 and 149 they fill
    // the record to its 158 bytes.
    EXPECT_EQ(Bytes(record.begin() + 150, record.end()), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(record[devmode::kFlagsOffset], 0);
  }
}

TEST_F(CobaltLibrary, PrintingModeAndHeadOrder) {
  Bytes record = Defaults("Toshin 2030");
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, 540);
  char text[80];
  // The text is the model name followed by the resolution; the size argument bounds the copy
  // including the terminator, so the 8-byte buffer receives seven characters.
  get<GetPrintingModeFn>("GetPrintingMode")(text, record.data(), sizeof text);
  EXPECT_STREQ(text, "Toshin 2030 - Resolution 600x540 dpi");
  // A short buffer is cut, never overrun.
  char shortText[8];
  get<GetPrintingModeFn>("GetPrintingMode")(shortText, record.data(), sizeof shortText);
  EXPECT_STREQ(shortText, "Toshin ");

  const Bytes order{7, 6, 5, 4, 3, 2, 1, 0};
  std::copy(order.begin(), order.end(), record.begin() + 150);
  Bytes out(16, 0xEE);
  // With a 16-byte buffer only the eight order bytes are written and the call returns 1; out[8]
  // keeping 0xEE shows nothing is written past them.
  EXPECT_EQ(get<GetHeadsOrderFromDMFn>("GetHeadsOrderFromDM")(record.data(), out.data(), 16), 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), order);
  EXPECT_EQ(out[8], 0xEE);
}

TEST_F(CobaltLibrary, DialogsAnswerAsCancelledWithoutAUserInterface) {
  ASSERT_TRUE(cobalt::StoreReceiverHost("Dupont Artistri 2020", "printhost").ok());
  Bytes record = Defaults("Dupont Artistri 2020");
  // IOPortSetup returns 0, as a cancelled dialog would, and the receiver host stored just before
  // must survive the call.
  EXPECT_EQ(get<IOPortSetupFn>("IOPortSetup")("Dupont Artistri 2020", record.data()), 0);
  EXPECT_EQ(cobalt::ReadReceiverHost("Dupont Artistri 2020"), "printhost");
  const Bytes before = record;
  // SetDevmode without a window also returns 0 and leaves the record byte for byte as it was.
  EXPECT_EQ(get<SetDevmodeFn>("SetDevmode")(record.data(), nullptr, 0), 0);
  EXPECT_EQ(record, before);
}

TEST_F(CobaltLibrary, JobGoesToThePortJobnetdListensOn) {
  test_support::ScratchFolder destination;
  netjob_test::RunningReceiver receiver(destination.path());
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  // The driver takes its port from jobnetd's stored settings, so writing the test receiver's port
  // there routes the job to it; the host comes from the model's stored receiver host.
  ASSERT_TRUE(settings.setDword(netjob::kJobnetdSettingsKey, "Port", receiver.port()).ok());
  ASSERT_TRUE(cobalt::StoreReceiverHost("Toshin 2030", "127.0.0.1").ok());

  Bytes record = Defaults("Toshin 2030");
  // The calibration name and the queue entry's description become the job's folder below the
  // receiver's destination.
  platform::storeFixedText(record, devmode::kCalibrationNameOffset, devmode::kCalibrationNameWidth, "Silk");
  Bytes entry(QueueEntry::kSize, 0);
  platform::storeFixedText(entry, 20, QueueEntry::kDescriptionWidth, "Scarf");
  constexpr int kWidth = 40;
  constexpr int kHeight = 3;
  // Page width and height go into the queue entry at 212 and 216; StartPrinterPage is given the
  // entry from byte 232, where the driver later writes its count.
  platform::storeLE<std::int32_t>(entry, 212, kWidth);
  platform::storeLE<std::int32_t>(entry, 216, kHeight);
  const driver_test::TestSeparation separation = driver_test::MakeSeparation(8);
  // Each line holds 40 bytes for each of the eight channels, all set to 180.
  const Bytes line(static_cast<std::size_t>(kWidth) * 8, 180);

  get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get());
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, kWidth, kHeight, entry.data() + 232);
  for (int y = 0; y < kHeight; ++y) EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(line.data()), 0);
  EXPECT_EQ(get<EndPrinterPageFn>("EndPrinterPage")(), 0);

  const fs::path job = destination.path() / "Silk" / "Scarf";
  // The receiver finishes on its own, so the test waits for its completed marker before looking
  // for the channel files 01.tif to 08.tif.
  ASSERT_TRUE(test_support::WaitFor([&] { return fs::exists(job / "completed"); }));
  for (int channel = 1; channel <= 8; ++channel)
    EXPECT_TRUE(fs::exists(job / ("0" + std::to_string(channel) + ".tif"))) << channel;
  // The three drop sizes of the Toshin are counted.
  EXPECT_EQ(platform::loadLE<std::int32_t>(entry, 232), 3);
}

}  // namespace
