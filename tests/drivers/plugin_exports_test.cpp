// Each built plug-in's dynamic symbol table, read whole: it holds the model table and the
// functions of the interface that plug-in implements, and nothing else, so that no symbol
// of a library linked in or of the compiler's type information leaks out with them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/drivers/dynamic_symbols.h"

namespace {

// What every plug-in exports; each adds its optional exports.
const std::set<std::string> kEveryPlugin{
    "PrinterList",      "GetDevmodeLen",   "GetDefaultDevmode", "SetDevmode",      "SetPrinterMode", "GetPrinterStatus",
    "StartPrinterPage", "SendPrinterLine", "EndPrinterPage",    "AbortPrinterJob", "GetHeadsOrder"};

struct Plugin {
  const char* file;
  std::set<std::string> optional;
};

std::set<std::string> With(const std::set<std::string>& optional) {
  std::set<std::string> all = kEveryPlugin;
  all.insert(optional.begin(), optional.end());
  return all;
}

TEST(PluginExports, EachPluginExportsItsInterfaceAndNothingElse) {
  const std::vector<Plugin> plugins{
      {TUNDRA_DRIVER_FILE,
       {"IOPortSetup", "GetDevCaps", "GetHeadsOrderFromDM", "SetUpdateQFunc", "GetExtendedError"}},
      {QUILL_DRIVER_FILE, {"ValidateDevmode", "GetHeadsOrderFromDM", "GetLineNumber", "GetExtendedError"}},
      {HERON_DRIVER_FILE, {"IOPortSetup", "GetDevCaps", "SetJobType", "SetUpdateQFunc", "GetExtendedError"}},
      {DUNE_DRIVER_FILE,
       {"IOPortSetup", "GetDevCaps", "GetPrintingMode", "GetHeadsOrderFromDM", "SetJobLenght",
        "SetPreviewMemoryHandle", "SupportSimpleLayout", "GetExtendedError"}},
      {COBALT_DRIVER_FILE, {"IOPortSetup", "GetDevCaps", "GetPrintingMode", "GetHeadsOrderFromDM", "GetExtendedError"}},
      {LINDEN_DRIVER_FILE, {"IOPortSetup", "GetDevCaps", "SetUpdateQFunc", "GetExtendedError"}},
  };
  for (const Plugin& plugin : plugins) {
    SCOPED_TRACE(plugin.file);
    const platform::Result<std::set<std::string>> exported = driver_test::ExportedSymbols(plugin.file);
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(*exported, With(plugin.optional));
  }
}

}  // namespace
