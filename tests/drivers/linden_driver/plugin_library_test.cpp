// The built linden_driver.drv, loaded as the hosts load it: its exports and nothing else,
// its model table, capabilities and port settings, its dialogs refused where the host
// shows none, and a refused job's reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/shared/belt_homing.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/printer_list.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "tests/drivers/plugin_library_fixture.h"
#include "tests/drivers/test_separation.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class LindenLibrary : public driver_test::PluginLibraryTest {
 protected:
  LindenLibrary() : PluginLibraryTest(LINDEN_DRIVER_FILE) {}
};

TEST_F(LindenLibrary, ExportsThePluginInterfaceAndNothingElse) {
  const char* exported[] = {"PrinterList",      "GetDevmodeLen",   "GetDefaultDevmode", "GetDevCaps",
                            "SetDevmode",       "IOPortSetup",     "SetPrinterMode",    "SetUpdateQFunc",
                            "GetPrinterStatus", "StartPrinterPage", "SendPrinterLine",  "EndPrinterPage",
                            "AbortPrinterJob",  "GetExtendedError", "GetHeadsOrder"};
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  const char* absent[] = {"ValidateDevmode", "GetHeadsOrderFromDM", "GetLineNumber", "_Z9LogPrintfPKcz"};
  for (const char* name : absent) EXPECT_EQ(library_.symbol(name), nullptr) << name;
  EXPECT_EQ(get<GetDevmodeLenFn>("GetDevmodeLen")(), 160);
  const PrinterListEntry* models = library_.printerList();
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(models[0].modelGroup, 20);
  EXPECT_STREQ(models[0].modelNames[0], "DE-Vid");
  EXPECT_STREQ(models[0].modelNames[1], "Epson 4000");
}

TEST_F(LindenLibrary, BeltPortAndCapabilities) {
  // The Epson 4000 has no belt: its port is stored as none, without a dialog.
  Bytes record(160, 0);
  EXPECT_EQ(get<IOPortSetupFn>("IOPortSetup")("Epson 4000", record.data()), 0);
  EXPECT_EQ(driver_shared::BeltPortNumber("Epson 4000"), 0);
  EXPECT_EQ(get<GetDevCapsFn>("GetDevCaps")("Epson 4000"), 2);

  ASSERT_TRUE(driver_shared::StoreBeltPortNumber("DE-Vid", 4).ok());
  EXPECT_EQ(get<GetDevCapsFn>("GetDevCaps")("DE-Vid"), 0x22);
  // Without a user interface the dialogs answer as cancelled and nothing changes.
  EXPECT_EQ(get<IOPortSetupFn>("IOPortSetup")("DE-Vid", record.data()), 0);
  EXPECT_EQ(driver_shared::BeltPortNumber("DE-Vid"), 4);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")("DE-Vid", record.data());
  const Bytes before = record;
  EXPECT_EQ(get<SetDevmodeFn>("SetDevmode")(record.data(), nullptr, 0), 0);
  EXPECT_EQ(record, before);
}

// The print server learns why a job's settings were refused from the error text; the
// refused job asks nothing of the spooler.
TEST_F(LindenLibrary, ARefusedRecordEndsTheJobWithItsReason) {
  Bytes record(160, 0);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")("Epson 4000", record.data());
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, 1000);
  driver_test::TestSeparation separation = driver_test::MakeSeparation(7);
  const Bytes row(8 * 7, 0);
  Bytes entry(QueueEntry::kSize, 0);
  get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get());
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, 8, 1, entry.data() + 232);
  EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 1);
  char text[driverplugin::kExtendedErrorSize];
  EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 1);
  EXPECT_STREQ(text, "Resolution of 1000 dpi");
}

}  // namespace
