/*
 * Checks that a calibration folder survives a trip through a gzip archive, and that an import
 * refuses damaged or hostile archives. WriteCalibrationArchive packs a folder's files into a head,
 * a directory and the bodies in order. ImportCalibrationArchive unpacks such an archive into a
 * calibration folder under root() and reaches the operator only through a CalibrationImportUi.
 * RecordingUi keeps every question, error, note and percent so tests can compare them.
 * archiveBytes builds raw streams from EncodeDirectory so single bytes can be patched, and after a
 * failed import expectStoreHolds checks the store.
 */
#include "calibration/archive/calibration_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "calibration/archive/calibration_import.h"
#include "platform/byte_order.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using calibration_archive::Directory;

// answer is what every overwrite question gets; it starts at true, and resetting the fixture's ui
// with {} restores that along with the empty lists.
struct RecordingUi : CalibrationImportUi {
  bool answer = true;
  std::vector<std::string> questions, errors, information;
  std::vector<int> percents;
  bool askYesNo(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  void showError(const std::string& text) override { errors.push_back(text); }
  void showInformation(const std::string& text) override { information.push_back(text); }
  void showProgress(int percent, const std::string&) override { percents.push_back(percent); }
};

// Reads in binary so zero bytes and line ends come back unchanged.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of a folder by name, with their contents.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // A folder that does not exist gives an empty map, so a refused import can be compared without
  // first checking for the folder.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

void writeGzip(const fs::path& path, std::span<const std::uint8_t> bytes) {
  platform::GzipFile stream = platform::GzipFile::openForWriting(path.string()).value();
  ASSERT_TRUE(stream.write(bytes).ok());
  ASSERT_TRUE(stream.close().ok());
}

// The stream of an archive: head, directory and bodies exactly as given.
std::vector<std::uint8_t> archiveBytes(const Directory& directory, const std::string& bodies) {
  // Bodies are appended raw, with no check against the directory's sizes, so a test can give fewer
  // bytes than the directory lists.
  std::vector<std::uint8_t> bytes = calibration_archive::EncodeDirectory(directory).value();
  bytes.insert(bytes.end(), bodies.begin(), bodies.end());
  return bytes;
}

class CalibrationArchive : public testing::Test {
 protected:
  fs::path root() const { return scratch.path() / "Klt"; }
  fs::path archive() const { return scratch.path() / "in.cds"; }

  platform::Result<std::string> import(std::string_view path = {}) {
    // An empty path means the fixture's archive; any other text goes to the importer as it is,
    // quotes included.
    return ImportCalibrationArchive(path.empty() ? archive().string() : path, root().string(), ui);
  }
  // Nothing of an import is left in the store: no calibration and no unpacking folder.
  void expectStoreHolds(std::vector<std::string> names) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root())) found.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }

  test_support::ScratchFolder scratch;
  RecordingUi ui;

  // The store root must exist before each test, since expectStoreHolds iterates it and
  // directory_iterator throws on a missing folder.
  void SetUp() override { fs::create_directories(root()); }
};

TEST_F(CalibrationArchive, FolderTravelsWholeThroughAnArchive) {
  const fs::path source = scratch.makeFolder("source/Silk 720");
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 300);
  scratch.writeFile("source/Silk 720/cfg", std::string("settings\0record", 15));
  scratch.writeFile("source/Silk 720/empty", "");
  scratch.writeFile("source/Silk 720/profile.icc", big);
  scratch.makeFolder("source/Silk 720/sub");  // folders are not packed

  std::vector<std::int64_t> written;
  ASSERT_TRUE(calibration_archive::WriteCalibrationArchive(source.string(), "Silk 720", archive().string(),
                                                           [&](std::int64_t done, std::int64_t) { written.push_back(done); })
                  .ok());
  ASSERT_FALSE(written.empty());
  // The last progress report is the total of body bytes: 15 for cfg, 0 for empty and 200000 for
  // profile.icc; the sub folder adds nothing.
  EXPECT_EQ(written.back(), 200015);

  platform::Result<std::string> name = import();
  ASSERT_TRUE(name.ok()) << name.error();
  EXPECT_EQ(*name, "Silk 720");
  EXPECT_EQ(filesOf(root() / "Silk 720"), (std::map<std::string, std::string>{
                                               {"cfg", std::string("settings\0record", 15)},
                                               {"empty", ""},
                                               {"profile.icc", big}}));
  EXPECT_EQ(ui.information, std::vector<std::string>{kCalibrationImportedText});
  EXPECT_TRUE(ui.errors.empty());
  ASSERT_FALSE(ui.percents.empty());
  EXPECT_EQ(ui.percents.back(), 100);
  expectStoreHolds({"Silk 720"});
}

TEST_F(CalibrationArchive, ExportRefusesWhatAnArchiveCannotHold) {
  // A file name of 22 characters and a folder of 51 files (f0 to f50) are both refused, and no
  // archive file is left behind.
  const fs::path longName = scratch.makeFolder("long");
  scratch.writeFile("long/a_name_of_twenty_chars", "x");
  const fs::path many = scratch.makeFolder("many");
  for (int i = 0; i <= 50; ++i) scratch.writeFile("many/f" + std::to_string(i), "x");
  for (const fs::path& folder : {longName, many}) {
    EXPECT_FALSE(calibration_archive::WriteCalibrationArchive(folder.string(), "C", archive().string()).ok());
    EXPECT_FALSE(fs::exists(archive()));
  }
  // A calibration name with a parent step is refused too, and a refusal caused by the file count
  // carries the fixed export-failure text.
  EXPECT_FALSE(calibration_archive::WriteCalibrationArchive(scratch.makeFolder("ok").string(), "../C", archive().string()).ok());
  platform::Status refused = calibration_archive::WriteCalibrationArchive(many.string(), "C", archive().string());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), calibration_archive::kExportFailedText);
}

// The archive is written beside the target and replaces it only whole: a failed export
// leaves the archive it would have replaced, and no temporary file.
TEST_F(CalibrationArchive, FailedExportKeepsTheArchiveItWouldReplace) {
  scratch.writeFile("out/old.cds", "the earlier archive");
  const fs::path target = scratch.path() / "out" / "old.cds";
  const fs::path source = scratch.makeFolder("src");
  scratch.writeFile("src/cfg", "c");
  scratch.writeFile("src/zz_gone", std::string(100, 'z'));
  // A file that shrinks between the listing and the copy.
  std::size_t calls = 0;
  platform::Status failed = calibration_archive::WriteCalibrationArchive(
      source.string(), "C", target.string(), [&](std::int64_t, std::int64_t) {
        // On its first call the progress callback shrinks zz_gone from 100 to 10 bytes. The copy
        // then finds fewer bytes than the listing promised, so the export must fail and name that
        // file.
        if (calls++ == 0) fs::resize_file(source / "zz_gone", 10);
      });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Error while saving calibration (file zz_gone)");
  // The target keeps its earlier content, and the folder holds no other file.
  EXPECT_EQ(filesOf(scratch.path() / "out"), (std::map<std::string, std::string>{{"old.cds", "the earlier archive"}}));

  // A later export over the same target succeeds, and after it the folder still holds a single
  // file.
  ASSERT_TRUE(calibration_archive::WriteCalibrationArchive(source.string(), "C", target.string()).ok());
  ASSERT_TRUE(import(target.string()).ok());
  EXPECT_EQ(filesOf(root() / "C"), filesOf(source));
  EXPECT_EQ(filesOf(scratch.path() / "out").size(), 1u);
}

// Hostile and damaged archives are refused under the sanitizers, leave nothing in the
// store and are told with their fixed texts.
TEST_F(CalibrationArchive, HostileArchivesAreRefused) {
  // Two entries, cfg of 4 bytes and heads of 3, over the 7 body bytes abcdxyz. The patch offsets
  // below place the entries 24 bytes apart, each with its int32 size 20 bytes in: 116 and 136 for
  // cfg, 140 and 160 for heads. The calibration name starts at 10, and the entry count sits at
  // 112.
  const Directory good{"Good", {{"cfg", 4}, {"heads", 3}}};
  auto patched = [&good](std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> archive = archiveBytes(good, "abcdxyz");
    std::copy(bytes.begin(), bytes.end(), archive.begin() + static_cast<std::ptrdiff_t>(offset));
    return archive;
  };
  // The bytes of a text and, when it ends in "|", a zero in its place.
  auto text = [](std::string_view s) {
    std::vector<std::uint8_t> bytes(s.begin(), s.end());
    if (!bytes.empty() && bytes.back() == '|') bytes.back() = 0;
    return bytes;
  };
  auto int32 = [](std::int32_t value) {
    std::vector<std::uint8_t> bytes(4);
    platform::storeLE<std::int32_t>(bytes, 0, value);
    return bytes;
  };
  // These two hold no zero, so the name and the first entry run on with no terminator;
  // fortyByteName ends in a zero but is longer than a name may be.
  std::vector<std::uint8_t> unterminatedName(100, 'n');
  std::vector<std::uint8_t> unterminatedEntry(20, 'e');
  std::vector<std::uint8_t> fortyByteName(40, 'n');
  fortyByteName.push_back(0);
  std::vector<std::uint8_t> truncatedDirectory = archiveBytes(good, "");
  // 116 + 30 ends 6 bytes into the second entry, which starts at 140, so the directory stops
  // mid-entry.
  truncatedDirectory.resize(116 + 30);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::string error;
  };
  // Faults in the head or the directory give the fixed invalid-archive text. When the directory
  // passes but the bodies run short, the error names the short file: with abcdx, cfg takes abcd
  // and heads gets only 1 of its 3 bytes.
  const Case cases[] = {
      {"another magic", patched(0, text("VX2_CDS2")), kInvalidArchiveText},
      {"magic without its zero", patched(8, text("!")), kInvalidArchiveText},
      {"calibration name climbing out", patched(10, text("../Evil|")), kInvalidArchiveText},
      {"calibration name with a separator", patched(10, text("a/b|")), kInvalidArchiveText},
      {"empty calibration name", patched(10, text("|")), kInvalidArchiveText},
      {"absolute calibration name", patched(10, text("/etc/x|")), kInvalidArchiveText},
      {"calibration name beyond a settings record", patched(10, fortyByteName), kInvalidArchiveText},
      {"calibration name with a control character", patched(10, text("a\nb|")), kInvalidArchiveText},
      {"calibration name without its end", patched(10, unterminatedName), kInvalidArchiveText},
      {"51 entries", patched(112, int32(51)), kInvalidArchiveText},
      {"negative entry count", patched(112, int32(-1)), kInvalidArchiveText},
      {"entry climbing out", patched(116, text("../../x|")), kInvalidArchiveText},
      {"entry named ..", patched(116, text("..|")), kInvalidArchiveText},
      {"entry with a separator", patched(140, text("sub/heads|")), kInvalidArchiveText},
      {"entry name without its end", patched(116, unterminatedEntry), kInvalidArchiveText},
      {"absolute entry", patched(116, text("/etc/x|")), kInvalidArchiveText},
      {"entry with a control character", patched(116, text("c\x01|")), kInvalidArchiveText},
      {"entry listed twice", patched(140, text("cfg|")), kInvalidArchiveText},
      {"negative size", patched(136, int32(-4)), kInvalidArchiveText},
      {"size beyond any calibration", patched(136, int32(0x7FFFFFFF)), kInvalidArchiveText},
      {"directory cut short", truncatedDirectory, kInvalidArchiveText},
      {"head cut short", text("VX2_CDS1"), kInvalidArchiveText},
      {"size larger than the stream", patched(160, int32(300)), "Error importing the file heads"},
      {"body cut short", archiveBytes(good, "abcdx"), "Error importing the file heads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case recorded, so each case's errors are compared alone.
    ui = {};
    writeGzip(archive(), c.stream);
    platform::Result<std::string> result = import();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(ui.errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(ui.information.empty());
    expectStoreHolds({});
  }
}

TEST_F(CalibrationArchive, DamagedCompressionAndPlainFiles) {
  const Directory good{"Good", {{"cfg", 70000}}};
  std::string body(70000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 13);
  writeGzip(archive(), archiveBytes(good, body));
  const std::string compressed = readFile(archive());

  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"compressed stream cut in half", compressed.substr(0, compressed.size() / 2)},
      {"compressed stream with a damaged middle",
       compressed.substr(0, compressed.size() / 2) + std::string(64, '\x55') + compressed.substr(compressed.size() / 2 + 64)},
      {"plain text", "not an archive at all"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui = {};
    scratch.writeFile("in.cds", c.file);
    EXPECT_FALSE(import().ok());
    // Each damaged file must give exactly one error and leave the store empty.
    EXPECT_EQ(ui.errors.size(), 1u);
    expectStoreHolds({});
  }
}

TEST_F(CalibrationArchive, ExistingCalibrationIsReplacedOnlyWhenTheOperatorAgrees) {
  const Directory directory{"Satin", {{"cfg", 3}, {"parms", 2}}};
  writeGzip(archive(), archiveBytes(directory, "NEWnp"));
  scratch.writeFile("Klt/Satin/cfg", "old");
  scratch.writeFile("Klt/Satin/curves", "kept");
  const auto before = filesOf(root() / "Satin");

  // Declining the overwrite question fails the import without an error and leaves both the old cfg
  // and the unrelated curves file untouched.
  ui.answer = false;
  platform::Result<std::string> declined = import();
  ASSERT_FALSE(declined.ok());
  EXPECT_EQ(ui.questions, std::vector<std::string>{"The calibration 'Satin' already exists.\nDo you want to overwrite it?"});
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(filesOf(root() / "Satin"), before);

  // A damaged archive of the same calibration leaves it as it was.
  ui = {};
  // Only 3 of the 5 listed body bytes: cfg gets NEW and parms gets nothing, so the import fails.
  writeGzip(archive(), archiveBytes(directory, "NEW"));
  EXPECT_FALSE(import().ok());
  EXPECT_EQ(filesOf(root() / "Satin"), before);
  expectStoreHolds({"Satin"});

  ui = {};
  writeGzip(archive(), archiveBytes(directory, "NEWnp"));
  ASSERT_TRUE(import().ok());
  // Once the operator agrees, listed files are replaced or added, and curves, which the archive
  // does not list, stays.
  EXPECT_EQ(filesOf(root() / "Satin"),
            (std::map<std::string, std::string>{{"cfg", "NEW"}, {"parms", "np"}, {"curves", "kept"}}));
}

TEST_F(CalibrationArchive, PathsInQuotesAndPathsThatDoNotOpen) {
  writeGzip(scratch.path() / "with space.cds", archiveBytes({"Q", {{"cfg", 1}}}, "c"));
  // A path wrapped in a pair of quotes opens without them.
  EXPECT_TRUE(import("\"" + (scratch.path() / "with space.cds").string() + "\"").ok());
  EXPECT_EQ(filesOf(root() / "Q"), (std::map<std::string, std::string>{{"cfg", "c"}}));

  // Only a path in a pair of quotes loses them: a lone leading quote is part of the name.
  ui = {};
  writeGzip(scratch.path() / "\"lone.cds", archiveBytes({"Lone", {{"cfg", 1}}}, "l"));
  EXPECT_TRUE(import((scratch.path() / "\"lone.cds").string()).ok());
  EXPECT_TRUE(fs::exists(root() / "Lone" / "cfg"));

  ui = {};
  EXPECT_FALSE(import((scratch.path() / "missing.cds").string()).ok());
  // A path that does not open gives the fixed cannot-open text.
  EXPECT_EQ(ui.errors, std::vector<std::string>{kCannotOpenArchiveText});
}

}  // namespace
