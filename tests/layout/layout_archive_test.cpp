/*
 * Tests how WriteLayoutArchive packs a page, its image files and job settings into one gzip
 * stream. It also tests how ReadLayoutArchive unpacks that stream into a folder named after the
 * archive and rebuilds the page through hooks. In the streams rawArchive builds, a 116-byte head
 * holds the magic and a little-endian file count at offset 112. One 44-byte directory entry per
 * file follows, then the bodies in directory order. Damaged streams built this way are fed to the
 * reader, and the fixture's hooks record every imported path, every replace question and the
 * adopted settings file.
 */
#include "layout/layout_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/byte_order.h"
#include "platform/gzip_file.h"
#include "platform/paths.h"
#include "tests/layout/layout_scenes.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using layout_scenes::add;
using layout_scenes::image;

// The names are sorted, so comparisons do not depend on listing order. A folder that does not
// exist gives an empty list, which lets tests check that no extraction folder was left.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Decompresses with one read into a 1 MiB buffer and keeps only as many bytes as the read reports.
std::string unzip(const fs::path& path) {
  platform::GzipFile stream = platform::GzipFile::openForReading(path.string()).value();
  std::vector<std::uint8_t> bytes(1 << 20);
  const std::size_t got = stream.read(bytes).value();
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got));
}

// An archive stream of the given entries; sizes as listed, bodies as given.
struct RawEntry {
  std::string name;
  std::int32_t size;
  std::string body;
};
// The magic fills the first 7 bytes and zeros follow up to 112, where the count goes as a
// little-endian int32. The entry count is used unless count is 0 or more. Each entry adds a
// 40-byte zero-padded name and a 4-byte size, then the bodies follow; for example, two entries
// make 116 + 2 x 44 = 204 bytes before the first body.
std::string rawArchive(const std::vector<RawEntry>& entries, std::int32_t count = -1) {
  std::string head(116, '\0');
  head.replace(0, 7, "VX2_LSD");
  std::vector<std::uint8_t> number(4);
  platform::storeLE<std::int32_t>(number, 0, count >= 0 ? count : static_cast<std::int32_t>(entries.size()));
  head.replace(112, 4, std::string(number.begin(), number.end()));
  std::string directory, bodies;
  for (const RawEntry& entry : entries) {
    std::string field(40, '\0');
    // Names longer than 40 characters are cut. A 40-character name fills the field with no zero
    // byte after it.
    field.replace(0, std::min<std::size_t>(entry.name.size(), 40), entry.name.substr(0, 40));
    platform::storeLE<std::int32_t>(number, 0, entry.size);
    directory += field + std::string(number.begin(), number.end());
    bodies += entry.body;
  }
  return head + directory + bodies;
}

// A failed ASSERT stops only this helper; the calling test goes on.
void writeGzip(const fs::path& path, std::string_view bytes) {
  platform::GzipFile stream = platform::GzipFile::openForWriting(path.string()).value();
  ASSERT_TRUE(stream.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).ok());
  ASSERT_TRUE(stream.close().ok());
}

class LayoutArchive : public testing::Test {
 protected:
  // Image objects stand for their files without reading them: the archive only moves bytes.
  LayoutArchiveReadHooks hooks(LayoutView& page) {
    LayoutArchiveReadHooks result;
    // The path is recorded before the existence check, so imports that fail still show in
    // imported. A missing file becomes an error for the reader.
    result.layout.importImage = [this, &page](const std::string& path,
                                              std::unique_ptr<LayoutObject> object) -> platform::Result<LayoutObject*> {
      imported.push_back(path);
      if (!fs::exists(path)) return platform::Error{"missing"};
      object->CreateImageWindow(page);
      return page.AddObject(std::move(object));
    };
    // Every question is kept, and the answer is whatever the test has put in replace.
    result.askReplace = [this](const std::string& question) {
      questions.push_back(question);
      return replace;
    };
    result.adoptJobSettings = [this](const std::string& file) { adopted = test_support::FileContents(file); };
    return result;
  }

  fs::path archive() const { return scratch.path() / "jobs" / "Banner.lsd"; }
  // The reader extracts into this folder beside the archive, named after it without the extension.
  fs::path extracted() const { return scratch.path() / "jobs" / "Banner"; }

  test_support::ScratchFolder scratch;
  std::vector<std::string> imported, questions;
  std::string adopted;
  bool replace = true;

  void SetUp() override { scratch.makeFolder("jobs"); }
};

TEST_F(LayoutArchive, LayoutTravelsWithItsImagesAndSettings) {
  // Two files share the name tile.tif from different folders. The third name is 35 characters plus
  // .tif, and its 70000-byte body is larger than a 16-bit size can hold.
  const fs::path first = scratch.writeFile("a/tile.tif", "first tile");
  const fs::path second = scratch.writeFile("b/tile.tif", "second tile, another folder");
  const std::string longName(35, 'n');
  const fs::path longest = scratch.writeFile("c/" + longName + ".tif", std::string(70000, 'x'));
  LayoutView view;
  add(view, image(first.string(), 0, 0, 10, 10));
  add(view, image(first.string(), 20, 0, 10, 10));  // the same file packs once
  add(view, image(second.string(), 40, 0, 10, 10));
  add(view, image(longest.string(), 60, 0, 10, 10));
  const LayoutWriteContext context = layout_scenes::demoContext();
  ASSERT_TRUE(WriteLayoutArchive(view, archive().string(), "Banner job", context).ok());
  // Writing leaves only the archive in jobs.
  EXPECT_EQ(namesIn(scratch.path() / "jobs"), std::vector<std::string>{"Banner.lsd"});

  const std::string stream = unzip(archive());
  EXPECT_EQ(stream.substr(0, 8), std::string("VX2_LSD\0", 8));
  // The job name starts at offset 10 and ends with a zero byte.
  EXPECT_EQ(stream.substr(10, 11), std::string("Banner job\0", 11));
  // The count of 5 is the three distinct images plus two more entries, the same two that give the
  // empty layout its count of 2 below.
  EXPECT_EQ(platform::loadLE<std::int32_t>(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), 116), 112), 5);

  LayoutView read;
  ASSERT_TRUE(ReadLayoutArchive(read, archive().string(), hooks(read)).ok());
  const std::string folder = extracted().string() + "/";
  // The first file is imported twice from one extracted copy. The second, whose name clashed,
  // comes back as tile~2.tif.
  EXPECT_EQ(imported, (std::vector<std::string>{folder + "tile.tif", folder + "tile.tif", folder + "tile~2.tif",
                                                folder + longName + ".tif"}));
  EXPECT_EQ(namesIn(extracted()), (std::vector<std::string>{longName + ".tif", "tile.tif", "tile~2.tif"}));
  EXPECT_EQ(test_support::FileContents(extracted() / "tile.tif"), "first tile");
  EXPECT_EQ(test_support::FileContents(extracted() / "tile~2.tif"), "second tile, another folder");
  EXPECT_EQ(test_support::FileContents(extracted() / (longName + ".tif")), std::string(70000, 'x'));
  // adoptJobSettings gets a file holding exactly the write context's driver settings.
  EXPECT_EQ(adopted, std::string(context.driver.settings.begin(), context.driver.settings.end()));
  ASSERT_EQ(read.ObjectCount(), 4);
  EXPECT_EQ(read.Object(3)->x, 60);
  // Writing packed the page without changing it.
  EXPECT_EQ(view.Object(2)->imagePath, second.string());
}

TEST_F(LayoutArchive, WhatTheWriterLeavesOut) {
  const fs::path fits = scratch.writeFile("x/" + std::string(35, 'f') + ".tif", "ok");     // 39 characters
  const fs::path tooLong = scratch.writeFile("x/" + std::string(36, 'l') + ".tif", "no");  // 40 characters
  LayoutView view;
  add(view, image(fits.string(), 0, 0, 10, 10));
  add(view, image(tooLong.string(), 0, 20, 10, 10));
  // Images that could not be read when their layout was opened: their records go along,
  // told once for each file, and not for a file another object packs.
  const std::pair<std::string, double> placeholders[] = {
      {"/offline/gone.tif", 40}, {"/offline/gone.tif", 60}, {fits.string(), 80}};
  // Each placeholder is a missing-image object that stands for an image. Two share one offline
  // path, and the third points at the file that fits, which the first object already packs.
  for (const auto& [path, y] : placeholders) {
    LayoutObject& unreadable = add(view, image(path, 0, y, 10, 10));
    unreadable.kind = ObjectKind::kMissingImage;
    unreadable.placeholderOf = ObjectKind::kImage;
  }
  std::vector<std::string> notices;
  ASSERT_TRUE(WriteLayoutArchive(view, archive().string(), "", layout_scenes::demoContext(),
                                 [&](const std::string& text) { notices.push_back(text); })
                  .ok());
  // The first notice names the 40-character file, which is left out while the 39-character one
  // goes in. The second names the offline file once, though two objects use it; the placeholder of
  // the packed file gets no notice.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find(std::string(36, 'l')), std::string::npos);
  EXPECT_EQ(notices[1], "Skipping image: it could not be read when the layout was opened\n/offline/gone.tif");
  const std::string packed = unzip(archive());
  const auto packedHead = std::span(reinterpret_cast<const std::uint8_t*>(packed.data()), 116);
  // Three files: the one image that fits plus the two entries the empty layout also has.
  EXPECT_EQ(platform::loadLE<std::int32_t>(packedHead, 112), 3);
  // Skipped objects still get layout records. These name the file without its folder and keep
  // their y of 40 and 60.
  EXPECT_NE(packed.find("IMAGE:gone.tif,0,0.000000,40.000000,"), std::string::npos);
  EXPECT_NE(packed.find("IMAGE:gone.tif,0,0.000000,60.000000,"), std::string::npos);
  EXPECT_NE(packed.find("IMAGE:" + fits.filename().string() + ",0,0.000000,80.000000,"), std::string::npos);

  LayoutView empty;
  ASSERT_TRUE(WriteLayoutArchive(empty, (scratch.path() / "jobs" / "empty.lsd").string(), "", layout_scenes::demoContext()).ok());
  const std::string stream = unzip(scratch.path() / "jobs" / "empty.lsd");
  // An empty page still writes an archive, holding two files.
  EXPECT_EQ(platform::loadLE<std::int32_t>(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), 116), 112), 2);
}

TEST_F(LayoutArchive, FailedWriteKeepsTheEarlierArchive) {
  scratch.writeFile("jobs/Banner.lsd", "earlier archive");
  LayoutView view;
  add(view, image((scratch.path() / "gone.tif").string(), 0, 0, 10, 10));
  // One missing image makes the whole write fail. The earlier archive is left untouched, and no
  // other file is left in jobs.
  EXPECT_FALSE(WriteLayoutArchive(view, archive().string(), "", layout_scenes::demoContext()).ok());
  EXPECT_EQ(test_support::FileContents(archive()), "earlier archive");
  EXPECT_EQ(namesIn(scratch.path() / "jobs"), std::vector<std::string>{"Banner.lsd"});
}

// Hostile and damaged archives are refused under the sanitizers; the page stays, and
// nothing is left beside the archive.
TEST_F(LayoutArchive, HostileArchivesAreRefused) {
  // A minimal layout that names one image; its byte size is declared wherever the layout must
  // parse.
  const std::string layoutText = "VX2_LAYOUT_V1\r\nDEFINE\r\nIMAGE:a.tif,0,1,1,5,5\r\nEND\r\n";
  const auto layoutSize = static_cast<std::int32_t>(layoutText.size());
  std::vector<RawEntry> tooMany{{"LAYOUT.ldf", layoutSize, layoutText}};
  // LAYOUT.ldf plus 150 empty entries make 151 files, one more than the 150 the last test reads
  // successfully.
  for (int i = 0; i < 150; ++i) tooMany.push_back({"i" + std::to_string(i), 0, ""});

  struct Case {
    const char* what;
    std::string stream;
    std::string error;  // the start of the error text
  };
  // Each stream is broken in one way, and only the expected prefix of the error text is compared.
  // In the negative-count case the four 0xFF bytes at offset 112 read as -1. The cut-short
  // directory declares 3 files but holds one entry and no bodies. The largest-layout case declares
  // INT32_MAX bytes.
  const Case cases[] = {
      {"another magic", "VX2_LSE" + rawArchive({}).substr(7), "no layout archive"},
      {"climbing out", rawArchive({{"LAYOUT.ldf", layoutSize, layoutText}, {"../evil.tif", 2, "ev"}}), "a file name"},
      {"a separator", rawArchive({{"LAYOUT.ldf", layoutSize, layoutText}, {"sub/a.tif", 2, "ev"}}), "a file name"},
      {"named ..", rawArchive({{"LAYOUT.ldf", layoutSize, layoutText}, {"..", 0, ""}}), "a file name"},
      {"name without its end", rawArchive({{std::string(40, 'n'), 0, ""}}), "a file name"},
      {"negative size", rawArchive({{"a.tif", -1, ""}}), "the file a.tif"},
      {"size larger than the stream",
       rawArchive({{"LAYOUT.ldf", layoutSize, layoutText}, {"a.tif", 100000, "short"}}), "the file a.tif"},
      {"layout larger than the stream", rawArchive({{"LAYOUT.ldf", 1 << 20, layoutText}}), "the file LAYOUT.ldf"},
      {"layout larger than any layout", rawArchive({{"LAYOUT.ldf", 0x7FFFFFFF, layoutText}}), "the file LAYOUT.ldf"},
      {"directory cut short", rawArchive({{"LAYOUT.ldf", layoutSize, ""}}, 3), "the directory"},
      {"151 files", rawArchive(tooMany), kTooManyArchiveFilesText},
      {"negative count", rawArchive({}, 0).substr(0, 112) + std::string("\xFF\xFF\xFF\xFF", 4), "the archive's directory"},
      {"no layout", rawArchive({{"a.tif", 2, "ok"}}), "the archive holds no layout"},
      {"no layout file inside", rawArchive({{"LAYOUT.ldf", 5, "hello"}, {"a.tif", 2, "ok"}}), "Invalid layout format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeGzip(archive(), c.stream);
    LayoutView view;
    // After each refusal the page must still hold exactly this object, at the same address.
    const LayoutObject* kept = &add(view, image("/keep.tif", 1, 1, 10, 10));
    platform::Status status = ReadLayoutArchive(view, archive().string(), hooks(view));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().substr(0, c.error.size()), c.error) << status.error();
    ASSERT_EQ(view.ObjectCount(), 1);
    EXPECT_EQ(view.Object(0), kept);
    // No extraction folder is left in jobs, and nothing was written one level up, where
    // ../evil.tif would land.
    EXPECT_EQ(namesIn(scratch.path() / "jobs"), std::vector<std::string>{"Banner.lsd"});
    EXPECT_FALSE(fs::exists(scratch.path() / "evil.tif"));
  }
}

TEST_F(LayoutArchive, TruncatedCompressedStream) {
  const fs::path picture = scratch.writeFile("a/a.tif", std::string(100000, 'p'));
  LayoutView view;
  add(view, image(picture.string(), 0, 0, 10, 10));
  ASSERT_TRUE(WriteLayoutArchive(view, archive().string(), "", layout_scenes::demoContext()).ok());
  // Halving the compressed file cuts the gzip stream inside the 100000-byte body. The read must
  // fail without leaving an extraction folder.
  fs::resize_file(archive(), fs::file_size(archive()) / 2);
  LayoutView read;
  EXPECT_FALSE(ReadLayoutArchive(read, archive().string(), hooks(read)).ok());
  EXPECT_EQ(namesIn(scratch.path() / "jobs"), std::vector<std::string>{"Banner.lsd"});
}

TEST_F(LayoutArchive, ArchiveOf150FilesAndTheReplaceQuestion) {
  // Two image records, i1 and i2, both among the entries below.
  const std::string layoutText = "VX2_LAYOUT_V1\r\nDEFINE\r\nIMAGE:i1,0,1,1,5,5\r\nEND\r\nDEFINE\r\nIMAGE:i2,0,1,1,5,5\r\nEND\r\n";
  std::vector<RawEntry> entries{{"LAYOUT.ldf", static_cast<std::int32_t>(layoutText.size()), layoutText},
                                {"CALIBRATION.cfg", 3, "cfg"}};
  // Adds i0 to i147, reaching exactly 150 files. Each body is two bytes, i followed by the last
  // digit of the entry's number, so i1, i2 and i3 hold i1, i2 and i3.
  for (int i = 0; entries.size() < 150; ++i) entries.push_back({"i" + std::to_string(i), 2, "i" + std::to_string(i % 10)});
  writeGzip(archive(), rawArchive(entries));
  // An existing non-empty i1 brings up the replace question.
  scratch.writeFile("jobs/Banner/i1", "mine");
  scratch.writeFile("jobs/Banner/i3", "");  // empty files are replaced without asking

  // With the answer no, i1 keeps its own contents.
  replace = false;
  LayoutView read;
  ASSERT_TRUE(ReadLayoutArchive(read, archive().string(), hooks(read)).ok());
  EXPECT_EQ(questions, std::vector<std::string>{"File i1 already exists. Do you want to replace it?"});
  EXPECT_EQ(test_support::FileContents(extracted() / "i1"), "mine");
  EXPECT_EQ(test_support::FileContents(extracted() / "i2"), "i2");
  EXPECT_EQ(test_support::FileContents(extracted() / "i3"), "i3");
  // Only the 148 i-files end up in the folder. The settings arrive through adoptJobSettings as
  // cfg.
  EXPECT_EQ(namesIn(extracted()).size(), 148u);
  EXPECT_EQ(adopted, "cfg");
  // Both layout records import, i1 from the file that was kept.
  EXPECT_EQ(read.ObjectCount(), 2);
}

}  // namespace
