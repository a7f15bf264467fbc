// The built linden_driver.drv, loaded as the hosts load it: its exports and nothing else,
// its model table, capabilities and port settings, and its dialogs refused where the host
// shows none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/shared/belt_homing.h"
#include "foundation/records/printer_list.h"
#include "tests/drivers/plugin_library_fixture.h"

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
                            "AbortPrinterJob",  "GetHeadsOrder"};
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  const char* absent[] = {"ValidateDevmode", "GetHeadsOrderFromDM", "GetExtendedError", "GetLineNumber",
                          "_Z9LogPrintfPKcz"};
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

}  // namespace
