// The built quill_driver.drv, loaded as the hosts load it: its exports and nothing else,
// its model table, the conversion export, a job printed through the exports into a file
// port, and its settings dialog refused where the host shows no dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/quill_driver/quill_commands.h"
#include "drivers/quill_driver/quill_models.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/printer_list.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"
#include "tests/drivers/plugin_library_fixture.h"
#include "tests/drivers/quill_driver/quill_stream_decoder.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

class QuillLibrary : public driver_test::PluginLibraryTest {
 protected:
  QuillLibrary() : PluginLibraryTest(QUILL_DRIVER_FILE) {}
};

TEST_F(QuillLibrary, ExportsThePluginInterfaceAndNothingElse) {
  const char* exported[] = {"PrinterList",      "GetDevmodeLen",   "GetDefaultDevmode", "SetDevmode",
                            "ValidateDevmode",  "GetHeadsOrderFromDM", "SetPrinterMode",  "GetPrinterStatus",
                            "StartPrinterPage", "SendPrinterLine", "GetLineNumber",     "EndPrinterPage",
                            "AbortPrinterJob",  "GetExtendedError", "GetHeadsOrder"};
  for (const char* name : exported) EXPECT_NE(library_.symbol(name), nullptr) << name;
  // The workstation takes its default port dialog and capabilities for this plug-in.
  const char* absent[] = {"IOPortSetup", "GetDevCaps", "GetPrintingMode", "SetUpdateQFunc", "SetJobType",
                          "_Z9LogPrintfPKcz"};
  for (const char* name : absent) EXPECT_EQ(library_.symbol(name), nullptr) << name;
  EXPECT_EQ(get<GetDevmodeLenFn>("GetDevmodeLen")(), 244);
}

TEST_F(QuillLibrary, ConfigurationExports) {
  const PrinterListEntry* models = library_.printerList();
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(models[0].modelGroup, 3);
  EXPECT_STREQ(models[5].modelNames[1], "Mimaki JV4-160.RB");

  Bytes record(244, 0xEE);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")("Mimaki JV4-160", record.data());
  platform::storeLE<std::int16_t>(record, devmode::kRecordVersionOffset, 360);
  record[164] = 1;
  int length = 0;
  EXPECT_EQ(get<ValidateDevmodeFn>("ValidateDevmode")(record.data(), &length), 1);
  EXPECT_EQ(length, 244);
  EXPECT_EQ(record[quill::field::kExtended], 1);
  platform::storeLE<std::int16_t>(record, devmode::kRecordVersionOffset, 100);
  EXPECT_EQ(get<ValidateDevmodeFn>("ValidateDevmode")(record.data(), &length), 0);

  // Without a user interface the dialog answers as cancelled and the record stays.
  const Bytes before = record;
  EXPECT_EQ(get<SetDevmodeFn>("SetDevmode")(record.data(), nullptr, 0), 0);
  EXPECT_EQ(record, before);
}

TEST_F(QuillLibrary, PrintsAJobIntoAFilePort) {
  constexpr char kModel[] = "Mimaki JV22-160.4C";
  test_support::ScratchFolder folder;
  const std::string file = (folder.path() / "job.prn").string();
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setString(kPortsKey, kModel, "FILE:" + file).ok());

  Bytes record(244, 0);
  get<GetDefaultDevmodeFn>("GetDefaultDevmode")(kModel, record.data());
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  constexpr int kWidth = 50;
  std::vector<Bytes> rows(3, Bytes(kWidth * 4, 0));
  for (int x = 0; x < kWidth; ++x) rows[1][static_cast<std::size_t>(x * 4 + 2)] = 255;
  Bytes entry(QueueEntry::kSize, 0);
  ASSERT_EQ(get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get()), 0);
  ASSERT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
  get<StartPrinterPageFn>("StartPrinterPage")(0, 0, kWidth, 3, entry.data() + 232);
  for (int line = 0; line < 3; line = get<GetLineNumberFn>("GetLineNumber")() + 1)
    EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(rows[static_cast<std::size_t>(line)].data()), 0);
  EXPECT_EQ(get<EndPrinterPageFn>("EndPrinterPage")(), 0);
  char text[80];
  EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 0);
  (void)store.deleteValue(kPortsKey, kModel);

  std::ifstream in(file, std::ios::binary);
  const Bytes printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::Result<quill_test::DecodedStream> decoded = quill_test::DecodeStream(printed);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->lines.size(), 3u);
  ASSERT_EQ(decoded->lines[1].size(), 1u);
  EXPECT_EQ(decoded->lines[1][0].code, quill::ChannelCode(4, 2));
  // Every dot sent is counted in the queue record's statistics (large drops: level 1).
  const DotStatistics statistics = QueueEntry::decode(std::span<const std::uint8_t, QueueEntry::kSize>(entry.data(), QueueEntry::kSize)).statistics;
  int dots = 0;
  for (int level : quill_test::BlockLevels(decoded->lines[1][0], kWidth)) dots += level;
  EXPECT_EQ(statistics.dotCounts[2][1], dots);
  EXPECT_GT(dots, 40);
}

// A record the plug-in cannot print is refused when the job starts with it, before the
// printer's port is opened: the job's first line fails, and the reason is the text the
// print server puts in the queue.
TEST_F(QuillLibrary, ARecordItCannotPrintIsRefusedWithItsReason) {
  constexpr char kModel[] = "Mimaki JV22-160.4C";
  struct Case {
    const char* name;
    std::size_t offset;  // the byte of the default record written over
    std::uint8_t value;
    const char* refusal;
  };
  const Case cases[] = {
      {"another record version", devmode::kRecordVersionOffset, 95, "Settings record version 95 is not 96"},
      {"unknown dot size", quill::field::kDotSize, 6, "Unknown dot size 6"},
      {"unknown passes index", quill::field::kPassesIndex, 5, "Unknown passes index 5"},
      {"ten ink layers", quill::field::kOverprinting, 9, "Overprinting of 10 ink layers"},
  };
  test_support::ScratchFolder folder;
  const std::filesystem::path file = folder.path() / "job.prn";
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setString(kPortsKey, kModel, "FILE:" + file.string()).ok());
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  constexpr int kWidth = 8;
  const Bytes row(kWidth * 4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes record(244, 0);
    get<GetDefaultDevmodeFn>("GetDefaultDevmode")(kModel, record.data());
    record[c.offset] = c.value;
    Bytes entry(QueueEntry::kSize, 0);
    get<SetPrinterModeFn>("SetPrinterMode")(record.data(), separation.data.get());
    // Not held waiting for a printer it will not print on.
    EXPECT_EQ(get<GetPrinterStatusFn>("GetPrinterStatus")(entry.data()), 1);
    EXPECT_EQ(get<StartPrinterPageFn>("StartPrinterPage")(0, 0, kWidth, 1, entry.data() + 232), 1);
    EXPECT_EQ(get<SendPrinterLineFn>("SendPrinterLine")(row.data()), 1);
    char text[80];
    EXPECT_EQ(get<GetExtendedErrorFn>("GetExtendedError")(text, sizeof text), 1);
    EXPECT_STREQ(text, c.refusal);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the printer's port was opened";
  }
  (void)store.deleteValue(kPortsKey, kModel);
}

}  // namespace
