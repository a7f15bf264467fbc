/*
 * Exercises DataImport on real files in a scratch folder. PreparePaths decides whether the import
 * is offered, ListFiles gathers the old files and their total size, CopyFiles copies them while
 * reporting, and TickCountdown paces the automatic start. The copy helper runs ListFiles then
 * CopyFiles and records every callback, so tests can compare the exact sequence of percents and
 * texts. Old files are runs of 'x' bytes, so byte totals, megabyte texts and copied contents can
 * be traced exactly. Results are read back from the data folder, the error list and the marker
 * file.
 */
#include "app/data_import/data_import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// 2^20 bytes, the megabyte the progress texts count in, so 1 * kMegabyte shows as 1.00MB.
constexpr std::uint64_t kMegabyte = 1048576;

// A program folder with old data beside it, a data folder and settings whose machine
// scope records an earlier installation unless a test removes it.
class DataImportTest : public testing::Test {
 protected:
  DataImportTest() {
    scratch.writeFile("settings/machine/settings.reg", "[SOFTWARE\\QVR\\Tessaro II\\Settings]\n\"Unit\"=dword:00000001\n");
  }

  // Fills the old file with size copies of 'x', so its content can be checked after the copy and
  // its size adds exactly to totalBytes.
  void writeOld(const std::string& relativePath, std::uint64_t size) const {
    scratch.writeFile("program/" + relativePath, std::string(size, 'x'));
  }
  bool markerExists() const { return fs::exists(dataFolder / kDataImportMarkerName); }
  std::string errorList() const { return test_support::FileContents(dataFolder / kDataImportErrorListName); }

  // Runs a whole copy and records what it reported.
  ImportOutcome copy(DataImport& copying) {
    copying.ListFiles();
    ImportCopyReport report;
    report.message = [this](const std::string& text) { messages.push_back(text); };
    // A null text is not recorded, so texts holds only the updates that carried one.
    report.progress = [this](int percent, const std::string* text) {
      percents.push_back(percent);
      if (text != nullptr) texts.push_back(*text);
    };
    return copying.CopyFiles(report);
  }

  test_support::ScratchFolder scratch;
  fs::path programFolder = scratch.makeFolder("program");
  fs::path dataFolder = scratch.path() / "data";
  platform::SettingsStore store{scratch.path() / "settings/user", scratch.path() / "settings/machine"};
  DataImport import{programFolder.string(), dataFolder.string(), store};
  std::vector<std::string> messages;
  std::vector<int> percents;
  std::vector<std::string> texts;
};

TEST_F(DataImportTest, OfferedOnlyAfterAnEarlierInstallationAndUntilTheMarkerExists) {
  // Without the machine's key the marker is written at once, so the check runs only once.
  fs::remove(scratch.path() / "settings/machine/settings.reg");
  EXPECT_FALSE(import.PreparePaths(false));
  EXPECT_TRUE(markerExists());
  EXPECT_FALSE(fs::exists(dataFolder / kDataImportErrorListName));

  // A key the user holds is no installation of the machine.
  ASSERT_TRUE(store.setDword(kPreviousInstallationKey, "Any", 1).ok());
  fs::remove(dataFolder / kDataImportMarkerName);
  EXPECT_FALSE(import.PreparePaths(false));

  scratch.writeFile("settings/machine/settings.reg", "[SOFTWARE\\QVR\\Tessaro II]\n\"X\"=dword:00000001\n");
  fs::remove(dataFolder / kDataImportMarkerName);
  EXPECT_TRUE(import.PreparePaths(false));
  EXPECT_FALSE(import.forced());
  EXPECT_FALSE(markerExists());

  // The marker stops the offer; forcing offers it anyway.
  ASSERT_TRUE(copy(import).errorMessage.empty());
  // No old files were written in this test, yet the copy succeeds and still leaves the marker.
  EXPECT_TRUE(markerExists());
  EXPECT_FALSE(import.PreparePaths(false));
  EXPECT_TRUE(import.PreparePaths(true));
  EXPECT_TRUE(import.forced());
}

TEST_F(DataImportTest, CopiesTheFilesWithProgressTextsAndWritesTheMarker) {
  writeOld("klt/Paper A/a.klt", 1 * kMegabyte);
  writeOld("klt/Paper A/b.klt", 3 * kMegabyte);
  ASSERT_TRUE(import.PreparePaths(false));
  import.ListFiles();
  EXPECT_EQ(import.totalBytes(), 4 * kMegabyte);
  EXPECT_EQ(import.InitialProgressText(), "Copied 0.0MB files of 4.00MB");

  ImportOutcome outcome = copy(import);
  // Percents are bytes copied over total bytes. After a.klt, 1 of 4 MB gives 25, and 4 of 4 gives
  // 100. The closing summary repeats 100 with the file count instead of megabytes.
  EXPECT_EQ(percents, (std::vector<int>{25, 100, 100}));
  EXPECT_EQ(texts, (std::vector<std::string>{"Copied 1.00MB files of 4.00MB", "Copied 4.00MB files of 4.00MB",
                                             "Copied 2 files of 2"}));
  EXPECT_EQ(outcome.summaryText, "Copied 2 files of 2");
  EXPECT_EQ(outcome.errorCount, 0);
  EXPECT_EQ(outcome.errorMessage, "");
  EXPECT_TRUE(messages.empty());
  // The old folder klt lands in the data folder's Klt, so the target path uses that spelling.
  EXPECT_EQ(fs::file_size(dataFolder / "Klt/Paper A/b.klt"), 3 * kMegabyte);
  EXPECT_EQ(errorList(), "");
  EXPECT_TRUE(markerExists());
  // The data folder's own folders exist even when there was nothing old for them.
  EXPECT_TRUE(fs::is_directory(dataFolder / "Que"));
  EXPECT_TRUE(fs::is_directory(dataFolder / "guidelines"));
}

TEST_F(DataImportTest, OldFoldersInAnyLetterCaseLandInTheDataFoldersOwnSpelling) {
  writeOld("KLT/x.klt", 10);
  writeOld("klt/y.klt", 10);
  writeOld("que/deep/er/q.que", 10);
  writeOld("GuideLines/g.gdl", 10);
  // Kltx is no known folder in any letter case, and a file directly in the program folder belongs
  // to no folder, so neither is listed.
  writeOld("Kltx/not-listed", 10);
  writeOld("loose-file", 10);
  ASSERT_TRUE(import.PreparePaths(false));
  ImportOutcome outcome = copy(import);

  EXPECT_EQ(outcome.errorCount, 0);
  for (const char* copied : {"Klt/x.klt", "Klt/y.klt", "Que/deep/er/q.que", "guidelines/g.gdl"})
    EXPECT_EQ(test_support::FileContents(dataFolder / copied), std::string(10, 'x')) << copied;
  EXPECT_EQ(import.files().size(), 4u);
  // KLT and klt are separate entries in the folder list, both pointing at the one Klt in the data
  // folder.
  ASSERT_EQ(import.folders().size(), 4u);
  EXPECT_EQ(import.folders()[0].oldPath, (programFolder / "KLT").string());
  EXPECT_EQ(import.folders()[0].newPath, (dataFolder / "Klt").string());
  EXPECT_EQ(import.folders()[2].newPath, (dataFolder / "Que").string());
}

TEST_F(DataImportTest, DotNamesAndSymbolicLinksAreNeitherListedNorCopied) {
  writeOld("klt/kept.klt", 5);
  writeOld("klt/.hidden", 5);
  writeOld("klt/.cache/inside.klt", 5);
  writeOld("elsewhere/secret", 5);
  fs::create_symlink(programFolder / "elsewhere/secret", programFolder / "klt/link-to-file");
  fs::create_directory_symlink(programFolder / "elsewhere", programFolder / "klt/link-to-folder");
  // A symbolic link named like a known folder is skipped as well, so nothing in elsewhere is
  // reached through Que.
  fs::create_directory_symlink(programFolder / "elsewhere", programFolder / "Que");
  ASSERT_TRUE(import.PreparePaths(false));
  copy(import);

  ASSERT_EQ(import.files().size(), 1u);
  EXPECT_EQ(import.files()[0].source, (programFolder / "klt/kept.klt").string());
  EXPECT_EQ(import.totalBytes(), 5u);
  // Only files are gathered, because the copy also creates the data folder's own empty folders.
  std::vector<fs::path> inData;
  for (const auto& entry : fs::recursive_directory_iterator(dataFolder))
    if (!entry.is_directory()) inData.push_back(fs::relative(entry.path(), dataFolder));
  std::sort(inData.begin(), inData.end());
  // Besides the one copied file, only the error list and the marker are written.
  EXPECT_EQ(inData, (std::vector<fs::path>{"Klt/kept.klt", "errors.txt", kDataImportMarkerName}));
}

TEST_F(DataImportTest, ExistingTargetsAreKeptLoggedAndCountedAndAForcedRunCopiesTheRest) {
  writeOld("que/one.que", 3);
  writeOld("que/two.que", 4);
  scratch.writeFile("data/Que/one.que", "mine");
  ASSERT_TRUE(import.PreparePaths(false));
  ImportOutcome outcome = copy(import);

  EXPECT_EQ(outcome.errorCount, 1);
  EXPECT_EQ(outcome.errorMessage, "Some errors occur during the copy (1)!");
  EXPECT_EQ(test_support::FileContents(dataFolder / "Que/one.que"), "mine");
  EXPECT_EQ(test_support::FileContents(dataFolder / "Que/two.que"), "xxxx");
  // Each error line is the source path, the errno in brackets and CRLF. An existing target gives
  // EEXIST and is left untouched.
  EXPECT_EQ(errorList(), (programFolder / "que/one.que").string() + " (Err=" + std::to_string(EEXIST) + ")\r\n");
  EXPECT_TRUE(markerExists());

  // A forced run later copies what was added since and logs both earlier copies.
  writeOld("que/three.que", 2);
  DataImport again(programFolder.string(), dataFolder.string(), store);
  ASSERT_TRUE(again.PreparePaths(true));
  outcome = copy(again);
  EXPECT_EQ(outcome.errorCount, 2);
  EXPECT_EQ(test_support::FileContents(dataFolder / "Que/three.que"), "xx");
  const std::string eexist = " (Err=" + std::to_string(EEXIST) + ")\r\n";
  // The list holds only this run's two lines, not the first run's line again, so each copy
  // rewrites the list rather than appending to it.
  EXPECT_EQ(errorList(), (programFolder / "que/one.que").string() + eexist + (programFolder / "que/two.que").string() + eexist);
}

TEST_F(DataImportTest, FailuresToCreateFoldersAreReportedAndTheCopyGoesOn) {
  writeOld("klt/a.klt", 1);
  writeOld("que/b.que", 1);
  // A file where the data folder's Klt folder belongs.
  scratch.writeFile("data/Klt", "in the way");
  ASSERT_TRUE(import.PreparePaths(false));
  ImportOutcome outcome = copy(import);

  ASSERT_EQ(messages.size(), 1u);
  // The message carries the errno of the failed folder creation and, on a second line, the target
  // folder's path.
  EXPECT_EQ(messages[0], "Unable to create directory (" + std::to_string(ENOTDIR) + "):\n" + dataFolder.string() + "/Klt");
  EXPECT_EQ(outcome.errorCount, 1);
  EXPECT_EQ(test_support::FileContents(dataFolder / "Que/b.que"), "x");
  // rfind at position 0 checks that the list starts with the failed source. The errno after it is
  // not pinned.
  EXPECT_EQ(errorList().rfind((programFolder / "klt/a.klt").string() + " (Err=", 0), 0u);
}

TEST_F(DataImportTest, NothingToCopyShowsAllOfIt) {
  ASSERT_TRUE(import.PreparePaths(false));
  // The file is written after PreparePaths. The copy helper runs ListFiles, which still finds it.
  writeOld("klt/empty.klt", 0);
  ImportOutcome outcome = copy(import);
  // A zero-byte total still reports 100 for the file's update, and again with the summary.
  EXPECT_EQ(percents, (std::vector<int>{100, 100}));
  EXPECT_EQ(texts, (std::vector<std::string>{"Copied 0.00MB files of 0.00MB", "Copied 1 files of 1"}));
  EXPECT_TRUE(fs::exists(dataFolder / "Klt/empty.klt"));
  EXPECT_EQ(outcome.errorCount, 0);
}

TEST_F(DataImportTest, CountdownShowsFiveToZeroAndStartsTheCopyAtTheSixthSecond) {
  std::vector<std::string> shown;
  int ticks = 0;
  // The loop stops at the first startCopy or after ten ticks, so a countdown that never starts
  // ends the test instead of hanging it.
  for (bool started = false; !started && ticks < 10; ++ticks) {
    DataImport::CountdownStep step = import.TickCountdown();
    shown.push_back(step.text);
    started = step.startCopy;
  }
  // Six ticks: the texts count 5 down to 0, and the sixth tick also sets startCopy.
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(shown.front(), "5 seconds before start to copy the data");
  EXPECT_EQ(shown.back(), "0 seconds before start to copy the data");
}

}  // namespace
