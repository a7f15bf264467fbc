// Loading plug-ins and binding their exports by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "foundation/records/driver_devmode.h"
#include "tests/drivers/test_driver_support.h"

namespace {

using driverplugin::DriverLibrary;
using test_driver::PluginFolder;

// Opens the full test plug-in, binds two exports by name and checks the default record they
// produce, then reads the plug-in's model table.
TEST(DriverLibraryTest, BindsExportsAndModelTableByName) {
  PluginFolder folder;
  auto full = DriverLibrary::open(folder.install(test_driver::kFullPlugin).string());
  ASSERT_TRUE(full.ok()) << full.error();

  auto getLength = full->function<GetDevmodeLenFn>("GetDevmodeLen");
  auto getDefault = full->function<GetDefaultDevmodeFn>("GetDefaultDevmode");
  ASSERT_NE(getLength, nullptr);
  ASSERT_NE(getDefault, nullptr);
  // The buffer is sized by the plug-in's own GetDevmodeLen, since GetDefaultDevmode writes the
  // record into memory the caller provides.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(getLength()));
  getDefault("Test JV-A", record.data());
  ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  EXPECT_EQ(head.modelName(), "Test JV-A");
  EXPECT_EQ(head.modelGroup(), 25);

  // The names come back in the table's own order, not sorted ("Test JV-B" before "Test JV-A"), and
  // the name of thirty-six bytes is kept whole.
  auto names = driverplugin::ReadModelNames(*full);
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"Test JV-B", "Test JV-A", "test lower", "Test Shared",
                                              "Test Model Name Of Thirty-Six Bytes!"}));
  // A name the library does not export binds to nullptr instead of failing the open.
  EXPECT_EQ(full->function<GetDevCapsFn>("NoSuchExport"), nullptr);
}

// A library opens even when exports are missing; each missing export simply binds to nullptr, and
// a library without GetDevmodeLen can still have a readable model table.
TEST(DriverLibraryTest, MissingExportsAreEmptySlots) {
  PluginFolder folder;
  auto requiredOnly = DriverLibrary::open(folder.install(test_driver::kRequiredOnlyPlugin).string());
  auto incomplete = DriverLibrary::open(folder.install(test_driver::kIncompletePlugin).string());
  auto noModels = DriverLibrary::open(folder.install(test_driver::kNoModelsLibrary).string());
  ASSERT_TRUE(requiredOnly.ok() && incomplete.ok() && noModels.ok());

  EXPECT_NE(requiredOnly->function<SetDevmodeFn>("SetDevmode"), nullptr);
  EXPECT_EQ(requiredOnly->function<GetDevCapsFn>("GetDevCaps"), nullptr);
  EXPECT_EQ(requiredOnly->function<ValidateDevmodeFn>("ValidateDevmode"), nullptr);
  EXPECT_EQ(incomplete->function<GetDevmodeLenFn>("GetDevmodeLen"), nullptr);
  EXPECT_EQ(incomplete->function<SendPrinterLineFn>("SendPrinterLine"), nullptr);
  EXPECT_TRUE(driverplugin::ReadModelNames(*incomplete).has_value());

  EXPECT_NE(noModels->function<GetDevmodeLenFn>("GetDevmodeLen"), nullptr);
  // With no model table at all, printerList is null and ReadModelNames gives no value rather than
  // an empty list.
  EXPECT_EQ(noModels->printerList(), nullptr);
  EXPECT_FALSE(driverplugin::ReadModelNames(*noModels).has_value());
}

// Each path must fail with a non-empty error text: a file that is not a shared library, a file
// that does not exist, and a bare name with no folder.
TEST(DriverLibraryTest, RefusesWhatIsNoLoadableLibrary) {
  PluginFolder folder;
  folder.scratch().writeFile("junk.drv", "this is not a shared library");
  for (const std::string& path : {folder.str() + "/junk.drv", folder.str() + "/missing.drv",
                                  std::string("test_driver.drv")}) {
    auto library = DriverLibrary::open(path);
    EXPECT_FALSE(library.ok()) << path;
    EXPECT_FALSE(library.error().empty()) << path;
  }
}

// Ownership is moved twice, by construction and then by assignment; only the last holder stays
// loaded and can still call into the library.
TEST(DriverLibraryTest, OwnershipMovesWithTheLibrary) {
  PluginFolder folder;
  auto opened = DriverLibrary::open(folder.install(test_driver::kFullPlugin).string());
  ASSERT_TRUE(opened.ok());
  DriverLibrary first = std::move(*opened);
  DriverLibrary second;
  second = std::move(first);
  EXPECT_FALSE(first.loaded());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  ASSERT_TRUE(second.loaded());
  auto getLength = second.function<GetDevmodeLenFn>("GetDevmodeLen");
  ASSERT_NE(getLength, nullptr);
  EXPECT_EQ(getLength(), static_cast<int>(test_driver::kFullRecordLength));
}

// ListDriverFiles keeps only files whose names end in ".drv" and sorts them by byte value, so
// "B.drv" (0x42) comes before "a.drv" (0x61); "notes.txt", "c.drv.bak" and the folder named
// "folder.drv" are left out.
TEST(DriverLibraryTest, ListsPluginFilesInByteOrderOfTheirNames) {
  PluginFolder folder;
  for (const char* name : {"b.drv", "a.drv", "B.drv", "notes.txt", "c.drv.bak"}) folder.scratch().writeFile(name, "");
  folder.scratch().makeFolder("folder.drv");
  EXPECT_EQ(driverplugin::ListDriverFiles(folder.str()), (std::vector<std::string>{"B.drv", "a.drv", "b.drv"}));
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(driverplugin::ListDriverFiles(folder.str() + "/missing").empty());
}

}  // namespace
