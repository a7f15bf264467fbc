// The messages chapter explains every text a job's queue record can show: each text that
// the print server, the composer, the job's calibration, the workstation, the plug-ins and
// their port layers write into a queue record is taken from the table its writer keeps,
// and must stand in both languages' messages.html as a message entry, so a text added to
// the program cannot go unexplained. So must every text a writer makes by filling a
// reason that another layer names for a remedy of its own (the image layer's "<n> pixels
// wide; ..." in "<file> cannot be read: <reason>"): the writer names that layer's reasons
// in a reason table.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/queue_view/workstation_queue_texts.h"
#include "calibration/factory/job_calibration_texts.h"
#include "drivers/cobalt_driver/cobalt_queue_texts.h"
#include "drivers/dune_driver/dune_queue_texts.h"
#include "drivers/heron_driver/heron_queue_texts.h"
#include "drivers/linden_driver/linden_queue_texts.h"
#include "drivers/quill_driver/quill_queue_texts.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "drivers/shared/port_names.h"
#include "drivers/tundra_driver/tundra_queue_texts.h"
#include "drivers/usb_port/usb_queue_texts.h"
#include "foundation/records/queue_texts.h"
#include "foundation/spooler/spooler_queue_texts.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/server_queue_texts.h"
#include "tests/support/file_contents.h"
#include "tests/support/queue_text_match.h"

namespace {

namespace fs = std::filesystem;

const std::vector<QueueTextTable>& QueueTextTables() {
  static const std::vector<QueueTextTable> tables = {
      {"print server", kPrintServerQueueTexts},
      {"composer", composer::kComposerQueueTexts},
      {"job calibration", kJobCalibrationQueueTexts},
      {"workstation", kWorkstationQueueTexts},
      {"plug-ins' shared checks", driver_shared::kPluginCheckQueueTexts},
      {"USB port", usbport::kUsbQueueTexts},
      {"plug-ins' port settings", driver_shared::kPortSettingsQueueTexts},
      {"spooler", spooler::kSpoolerQueueTexts},
      {"cobalt_driver", cobalt::kCobaltQueueTexts},
      {"dune_driver", dune::kDuneQueueTexts},
      {"heron_driver", heron::kHeronQueueTexts},
      {"linden_driver", linden::kLindenQueueTexts},
      {"quill_driver", quill::kQuillQueueTexts},
      {"tundra_driver", tundra::kTundraQueueTexts},
  };
  return tables;
}

const std::vector<QueueReasonTable>& QueueReasonTables() {
  static const std::vector<QueueReasonTable> tables(std::begin(composer::kComposerReasonTables),
                                                    std::end(composer::kComposerReasonTables));
  return tables;
}

// Runs of white space as one space, none at either end: a text's line breaks and a page's
// wrapped lines compare alike.
std::string Squeezed(std::string_view text) {
  std::string squeezed;
  bool space = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !squeezed.empty();
      continue;
    }
    if (space) squeezed += ' ';
    space = false;
    squeezed += c;
  }
  return squeezed;
}

// A queue text as the page writes it: each placeholder "<file>" as "<var>file</var>", an
// ampersand as "&amp;".
std::string AsPageEntry(std::string_view text) {
  std::string entry;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t close = text[at] == '<' ? text.find('>', at) : std::string_view::npos;
    if (close != std::string_view::npos) {
      entry += "<var>" + std::string(text.substr(at + 1, close - at - 1)) + "</var>";
      at = close;
    } else if (text[at] == '&') {
      entry += "&amp;";
    } else {
      entry += text[at];
    }
  }
  return "<span class=\"msg\">" + Squeezed(entry) + "</span>";
}

// The texts of `tables` and `reasonTables` that `page` does not hold as a message entry,
// each with its writer.
std::vector<std::string> UnexplainedTexts(const std::string& page, const std::vector<QueueTextTable>& tables,
                                          const std::vector<QueueReasonTable>& reasonTables = {}) {
  const std::string squeezed = Squeezed(page);
  std::vector<std::string> missing;
  const auto check = [&](std::string_view writer, std::string_view text) {
    if (squeezed.find(AsPageEntry(text)) == std::string::npos)
      missing.push_back(std::string(writer) + ": " + Squeezed(text));
  };
  for (const QueueTextTable& table : tables)
    for (std::string_view text : table.texts) check(table.writer, text);
  for (const QueueReasonTable& table : reasonTables)
    for (const std::string& text : test_support::ReasonTexts(table)) check(table.writer, text);
  return missing;
}

// The check on a small page: placeholders, an ampersand and a text's line break are
// matched as the page writes them; a text the page only mentions in running prose, or
// shows with other words, is missing.
TEST(ManualMessagesTest, ATextIsExplainedOnlyAsAMessageEntry) {
  constexpr std::array<std::string_view, 5> texts = {
      "<file>: picture row <n> is damaged", "Black & white", "The selected calibration\nis newer",
      "Printer not found", "Sending..."};
  const std::string page =
      "<dt><span class=\"msg\"><var>file</var>: picture row <var>n</var> is damaged</span></dt>\n"
      "<dt><span class=\"msg\">Black &amp; white</span></dt>\n"
      "<dt><span class=\"msg\">The selected calibration\n    is newer</span></dt>\n"
      "<p>The queue shows Printer not found when ...</p>\n"
      "<dt><span class=\"msg\">Sending... (<var>copy</var>)</span></dt>\n";
  EXPECT_EQ(UnexplainedTexts(page, {{"test", texts}}),
            (std::vector<std::string>{"test: Printer not found", "test: Sending..."}));
}

// A reason that names its own remedy is explained only as an entry of the whole text it
// makes: the general entry of its pattern, or the reason shown alone, explains nothing.
TEST(ManualMessagesTest, AReasonIsExplainedOnlyAsAnEntryOfTheWholeText) {
  constexpr std::array<std::string_view, 3> reasons = {"<n> pixels wide", "the file is cut short", "no colour"};
  const std::string page =
      "<dt><span class=\"msg\"><var>file</var> cannot be read: <var>reason</var></span></dt>\n"
      "<dt><span class=\"msg\"><var>file</var> cannot be read: <var>n</var> pixels\n wide</span></dt>\n"
      "<dd>The reason is <span class=\"msg\">the file is cut short</span>.</dd>\n";
  EXPECT_EQ(UnexplainedTexts(page, {}, {{"test", "<file> cannot be read: <reason>", reasons}}),
            (std::vector<std::string>{"test: <file> cannot be read: the file is cut short",
                                      "test: <file> cannot be read: no colour"}));
}

TEST(ManualMessagesTest, BothLanguagesExplainEveryQueueText) {
  std::size_t texts = 0;
  for (const QueueTextTable& table : QueueTextTables()) texts += table.texts.size();
  // The tables are read at all: every writer has texts.
  for (const QueueTextTable& table : QueueTextTables()) EXPECT_FALSE(table.texts.empty()) << table.writer;
  // Every reason of a reason table makes a text: its pattern holds the <reason> it fills.
  for (const QueueReasonTable& table : QueueReasonTables()) {
    EXPECT_FALSE(table.reasons.empty()) << table.writer;
    EXPECT_EQ(test_support::ReasonTexts(table).size(), table.reasons.size()) << table.writer;
  }
  for (const char* language : {"en", "it"}) {
    SCOPED_TRACE(language);
    const std::string page = test_support::FileContents(fs::path(MANUAL_FOLDER) / language / "messages.html");
    ASSERT_FALSE(page.empty()) << "messages.html is missing";
    for (const std::string& text : UnexplainedTexts(page, QueueTextTables(), QueueReasonTables()))
      ADD_FAILURE() << "not explained: " << text;
  }
  EXPECT_GT(texts, 100u);
}

}  // namespace
