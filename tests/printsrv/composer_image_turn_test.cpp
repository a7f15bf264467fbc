// Turned, pre-ripped and clip-masked images: each composes to the lines the plain path
// gives for the same picture (an image file already turned, read row by row), the
// clip mask and its erosion give the expected shapes in the layout's colourway, a damaged
// row or file is named however it is read, a scratch copy that cannot be written says
// why, and no scratch file outlives its layout.

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printsrv/composer/image_clip_mask.h"
#include "printsrv/composer/image_temp_file.h"
#include "tests/pxf/design_files.h"
#include "tests/printsrv/composer_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace composer_test;
using Rgba = std::array<std::uint8_t, 4>;
using Colour = std::function<Rgba(int, int)>;

// A calibration that also makes image colour maps: entry e prints as RgbToInks of its
// colour through the tone table, so a pre-ripped image must match the direct conversion.
class MappingCalibration : public FakeCalibration {
 public:
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int,
                                                               std::span<const std::uint8_t, 256> tone, int, int,
                                                               cmsHTRANSFORM) override {
    ++maps;
    const auto width = static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(image.entryCount) * width);
    for (std::size_t e = 0; e < table.size() / width; ++e) {
      const PxfPaletteEntry& p = image.palette[e];
      RgbToInks(tone[p.red], tone[p.green], tone[p.blue], std::span<std::uint8_t>(table.data() + e * width, width));
    }
    return table;
  }
  int maps = 0;
};

struct ImageOptions {
  int rotation = 0;
  int clipMode = 0;
  int erosion = 0;
  bool preRip = false;
  int colourway = 0;
  int cropWidth = 0;  // a crop box at the picture's top-left corner; 0 x 0: none
  int cropHeight = 0;
};

// An IMAGE line placing the whole image, one pixel a millimetre at 25.4 dpi.
std::string imageLine(const fs::path& path, int width, int height, const ImageOptions& options) {
  layout_file::LineBuilder line(layout_file::kImage, ':');
  line.text(path.string()).integer(options.colourway).fixed(0).fixed(0).fixed(width).fixed(height);
  line.fixed(width).fixed(height).fixed(0).fixed(0).fixed(1, 2);
  line.integer(0).integer(0).integer(options.rotation).integer(0).integer(0).integer(0);
  line.word(" ").word(" ");
  line.integer(0).integer(options.clipMode).integer(0);
  line.integer(0).integer(0).integer(options.cropWidth).integer(options.cropHeight);
  line.integer(options.erosion).integer(options.preRip ? 1 : 0);
  return std::move(line).str();
}

// The picture as it shows turned clockwise by `angle` degrees.
Colour turned(const Colour& colour, int width, int height, int angle) {
  switch (angle) {
    case 90:
      return [=](int x, int y) { return colour(y, height - 1 - x); };
    case 180:
      return [=](int x, int y) { return colour(width - 1 - x, height - 1 - y); };
    case 270:
      return [=](int x, int y) { return colour(width - 1 - y, x); };
    default:
      return colour;
  }
}

// The level of ink c (1 to 4) at pixel (x, y) of a design.
using InkLevel = std::function<std::uint8_t(int, int, int)>;

// A multichannel Photoshop design of four inks without alpha, in their own colours and in
// two colourways (the second with a coloured ground).
void writeInkDesign(const fs::path& path, int width, int height, const InkLevel& level) {
  pxf_test::PsdSpec spec;
  spec.mode = 7;
  spec.width = width;
  spec.height = height;
  spec.channelNames = {"Leaf", "Petal", "Stem", "Bud"};
  // Their own colours: red, green, blue and a dark brown.
  spec.display = {{0, {60000, 8000, 8000, 0}, 2},
                  {0, {8000, 45000, 8000, 0}, 2},
                  {0, {8000, 8000, 60000, 0}, 2},
                  {0, {25000, 15000, 5000, 0}, 2}};
  for (int c = 1; c <= 4; ++c) {
    std::vector<std::uint16_t> plane;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) plane.push_back(static_cast<std::uint16_t>(255 - level(x, y, c)));
    spec.planes.push_back(plane);
  }
  const std::vector<std::uint8_t> bytes = pxf_test::psdBytes(spec);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(fs::path(path).replace_extension(".colorways"))
      << "[Day]\nLeaf = rgb 40 120 40\nPetal = rgb 200 40 40\nStem = rgb 40 40 160\nBud = rgb 90 60 20\n"
         "[Night]\nGround = rgb 250 235 200\nLeaf = rgb 200 200 40\nPetal = rgb 40 160 160\n"
         "Stem = rgb 160 40 160\nBud = rgb 120 120 120\n";
}

// Where two composed pages differ, in few words: empty when they are the same.
std::string differingDots(const std::vector<std::vector<std::uint8_t>>& page,
                          const std::vector<std::vector<std::uint8_t>>& expected, int inkBytes) {
  if (page.size() != expected.size()) {
    return std::to_string(page.size()) + " rows instead of " + std::to_string(expected.size());
  }
  std::size_t differing = 0;
  std::string first;
  for (std::size_t y = 0; y < page.size(); ++y) {
    if (page[y].size() != expected[y].size()) return "row " + std::to_string(y) + " is of another width";
    for (std::size_t x = 0; x * inkBytes < page[y].size(); ++x) {
      const auto dot = page[y].begin() + static_cast<std::ptrdiff_t>(x * inkBytes);
      if (std::equal(dot, dot + inkBytes, expected[y].begin() + static_cast<std::ptrdiff_t>(x * inkBytes))) continue;
      if (differing++ == 0) first = "row " + std::to_string(y) + ", column " + std::to_string(x);
    }
  }
  return differing == 0 ? std::string() : std::to_string(differing) + " dots differ, the first at " + first;
}

// Files of the process cannot grow while this lives, as on a full disk: a write fails
// (with EFBIG) instead of raising a signal.
class FullDisk {
 public:
  FullDisk() : ignored_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, ignored_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  void (*ignored_)(int);
  rlimit saved_{};
};

class ImageTurnTest : public ComposerFixture {
 protected:
  void SetUp() override {
    // Scratch files of a layout outside a server go to the user's temporary folder.
    const char* previous = std::getenv("TMPDIR");
    savedTmpdir_ = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TMPDIR", (folder.path() / "tmp").c_str(), 1);
    fs::create_directories(folder.path() / "tmp");
  }
  void TearDown() override {
    layout.reset();
    if (savedTmpdir_) {
      ::setenv("TMPDIR", savedTmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // The page of one image through `through` (the fixture's calibration by default).
  std::vector<std::vector<std::uint8_t>> compose(const fs::path& image, int width, int height,
                                                 const ImageOptions& options, ComposerCalibration* through = nullptr) {
    writeLayout(folder.path() / "page.ldf", {imageLine(image, width, height, options)});
    layout = std::make_unique<CLayout>();
    layout->SetProgressCallback([this](std::string_view text, int) { reports.emplace_back(text); });
    EXPECT_EQ(layout->Load((folder.path() / "page.ldf").string(), 25.4, 25.4, {},
                           through ? *through : calibration, false, false),
              1)
        << lastReport();
    std::vector<std::vector<std::uint8_t>> rows;
    int ox = 0, oy = 0, w = 0, h = 0;
    layout->GetBoundingBox(ox, oy, w, h);
    const auto lineBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(layout->BytesPerPixel());
    for (int row = 0; row < h; ++row) {
      const std::uint8_t* line = layout->GetLine(row);
      rows.emplace_back(line, line + lineBytes);
    }
    return rows;
  }

  // Loads a layout of `lines` through `through`; the reports say how far it came.
  bool loadThrough(const std::vector<std::string>& lines, ComposerCalibration& through) {
    writeLayout(folder.path() / "page.ldf", lines);
    reports.clear();
    layout = std::make_unique<CLayout>();
    layout->SetProgressCallback([this](std::string_view text, int) { reports.emplace_back(text); });
    return layout->Load((folder.path() / "page.ldf").string(), 25.4, 25.4, {}, through, false, false) == 1;
  }

  std::size_t scratchFiles() const {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "tmp")) files += entry.is_regular_file();
    return files;
  }

  std::optional<std::string> savedTmpdir_;
};

TEST_F(ImageTurnTest, TurnedAndPreRippedImagesComposeAsTheImageAlreadyTurned) {
  constexpr int kWidth = 5, kHeight = 3;
  // Every pixel its own colour; with alpha, a diagonal pattern of holes.
  const Colour colour = [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60),
                static_cast<std::uint8_t>(100 + x + y), static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 255)};
  };
  // Pre-ripped colours go through the calibration's colour table where it makes one, and
  // are converted one by one where it does not.
  MappingCalibration mapping;
  struct Case {
    int angle;
    bool preRip;
    bool alpha;
  };
  for (const Case c : {Case{90, false, false}, Case{180, false, false}, Case{270, false, false},
                       Case{0, true, false}, Case{90, true, false}, Case{270, true, true}, Case{0, true, true},
                       Case{90, false, true}, Case{180, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " degrees, pre-rip " << c.preRip << ", alpha " << c.alpha);
    const fs::path source = folder.path() / "source.tif";
    const fs::path expected = folder.path() / "turned.tif";
    const bool quarter = c.angle == 90 || c.angle == 270;
    const int width = quarter ? kHeight : kWidth, height = quarter ? kWidth : kHeight;
    writeImage(source, kWidth, kHeight, colour, c.alpha);
    writeImage(expected, width, height, turned(colour, kWidth, kHeight, c.angle), c.alpha);

    for (ComposerCalibration* through : {static_cast<ComposerCalibration*>(&calibration),
                                         static_cast<ComposerCalibration*>(&mapping)}) {
      const auto direct = compose(expected, width, height, {}, through);
      const auto changed = compose(source, width, height, {.rotation = c.angle, .preRip = c.preRip}, through);
      EXPECT_EQ(changed, direct);
      EXPECT_GT(scratchFiles(), 0u);
      layout.reset();
      EXPECT_EQ(scratchFiles(), 0u);
    }
  }
  EXPECT_GT(mapping.maps, 0);
}

TEST_F(ImageTurnTest, PreRipTakesTheCalibrationsColourTable) {
  MappingCalibration mapping;
  // Two pixels one step apart print differently; one colour repeated is one entry.
  writeImage(folder.path() / "pic.tif", 3, 1, [](int x, int) {
    return x == 1 ? Rgba{10, 20, 31, 255} : Rgba{10, 20, 30, 255};
  });
  layout = std::make_unique<CLayout>();
  writeLayout(folder.path() / "page.ldf", {imageLine(folder.path() / "pic.tif", 3, 1, {.preRip = true})});
  ASSERT_EQ(layout->Load((folder.path() / "page.ldf").string(), 25.4, 25.4, {}, mapping, false, false), 1);
  EXPECT_EQ(mapping.maps, 1);
  const std::uint8_t* line = layout->GetLine(0);
  EXPECT_EQ(pixelAt(line, 0, 3), (std::vector<std::uint8_t>{245, 235, 225}));
  EXPECT_EQ(pixelAt(line, 1, 3), (std::vector<std::uint8_t>{245, 235, 224}));
  EXPECT_EQ(pixelAt(line, 2, 3), (std::vector<std::uint8_t>{245, 235, 225}));
}

TEST_F(ImageTurnTest, QuarterTurnIsClockwise) {
  const Legend legend = {{{0, 255, 255}, 'R'}, {{255, 0, 255}, 'G'}, {{255, 255, 0}, 'B'}, {{255, 255, 255}, 'K'}};
  const std::map<char, Rgba> colours = {
      {'R', {255, 0, 0, 255}}, {'G', {0, 255, 0, 255}}, {'B', {0, 0, 255, 255}}, {'K', {0, 0, 0, 255}}};
  const std::vector<std::string> image = {"RGB", "KKR"};
  writeImage(folder.path() / "pic.tif", 3, 2, [&](int x, int y) { return colours.at(image[y][x]); });
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {90, {"KR", "KG", "RB"}}, {180, {"RKK", "BGR"}}, {270, {"BR", "GK", "RK"}}};
  for (const auto& [angle, expected] : cases) {
    const bool quarter = angle != 180;
    ASSERT_TRUE(load({imageLine(folder.path() / "pic.tif", quarter ? 2 : 3, quarter ? 3 : 2, {.rotation = angle})}))
        << lastReport();
    EXPECT_EQ(picture(*layout, legend), expected) << angle;
  }
}

// A picture whose second row cannot be read: whichever way the object reads it (pre-rip,
// turn, both, clip mask, or row by row as the page prints) the job is told the file and
// the row, and no scratch file is left.
TEST_F(ImageTurnTest, ADamagedPictureRowIsNamedWhicheverWayItIsRead) {
  // 5 x 3 grey pixels that code as literals, six bytes a row.
  pxf_test::PsdSpec grey;
  grey.mode = 1;
  grey.planes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  std::vector<std::uint8_t> bytes = pxf_test::psdBytes(grey);
  bytes[bytes.size() - 12] = 0x7F;  // row 1 now claims 128 literal bytes
  const fs::path cut = folder.path() / "cut.psd";
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string damaged = "cut.psd: picture row 1 is damaged";

  for (const ImageOptions options :
       {ImageOptions{.preRip = true}, ImageOptions{.rotation = 90}, ImageOptions{.rotation = 270, .preRip = true},
        ImageOptions{.clipMode = composer::kClipCreateMask}}) {
    SCOPED_TRACE(testing::Message() << options.rotation << " degrees, pre-rip " << options.preRip << ", clip mode "
                                    << options.clipMode);
    const bool quarter = options.rotation == 90 || options.rotation == 270;
    EXPECT_FALSE(load({imageLine(cut, quarter ? 3 : 5, quarter ? 5 : 3, options)}));
    EXPECT_EQ(lastReport(), damaged);
    layout.reset();
    EXPECT_EQ(scratchFiles(), 0u);
  }
  ASSERT_TRUE(load({imageLine(cut, 5, 3, {})})) << lastReport();
  EXPECT_NE(layout->GetLine(0), nullptr);
  EXPECT_EQ(layout->GetLine(1), nullptr);
  EXPECT_EQ(layout->LineFailure(), damaged);
}

// Whatever scratch copy cannot be written, the job's status text says why, not a bare
// "failed": without a temporary folder, and on a full disk (a file size limit of 0 stands
// in for one). No scratch file is left.
TEST_F(ImageTurnTest, AScratchCopyThatCannotBeWrittenSaysWhy) {
  writeImage(folder.path() / "pic.tif", 3, 2, [](int, int) { return Rgba{1, 2, 3, 255}; });
  const struct {
    const char* copy;
    ImageOptions options;
    int width, height;  // of the object
  } cases[] = {
      {"Pre-rip", {.preRip = true}, 3, 2},
      {"Rotation", {.rotation = 90}, 2, 3},
      {"Clip mask", {.clipMode = composer::kClipCreateMask}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const std::string line = imageLine(folder.path() / "pic.tif", c.width, c.height, c.options);
    const std::string failed = std::string(c.copy) + " of pic.tif failed: ";

    ::setenv("TMPDIR", (folder.path() / "gone").c_str(), 1);
    EXPECT_FALSE(load({line}));
    EXPECT_EQ(lastReport(), failed + "no temporary folder");
    ::setenv("TMPDIR", (folder.path() / "tmp").c_str(), 1);

    writeLayout(folder.path() / "page.ldf", {line});
    bool loaded = false;
    {
      const FullDisk full;
      loaded = loadFile(folder.path() / "page.ldf");
    }
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(lastReport().starts_with(failed + "cannot ")) << lastReport();
    // The system's reason reaches the operator, and the scratch file is named once.
    const std::string report = lastReport();
    EXPECT_NE(report.find(std::strerror(EFBIG)), std::string::npos) << report;
    const std::string scratchFolder = (folder.path() / "tmp").string();
    EXPECT_NE(report.find(scratchFolder), std::string::npos);
    EXPECT_EQ(report.find(scratchFolder), report.rfind(scratchFolder)) << report;
    layout.reset();
    EXPECT_EQ(scratchFiles(), 0u);
  }
}

TEST_F(ImageTurnTest, FailedTurnNamesTheImageAndLeavesNoScratchFile) {
  writeImage(folder.path() / "pic.tif", 3, 2, [](int, int) { return Rgba{1, 2, 3, 255}; });
  EXPECT_FALSE(load({imageLine(folder.path() / "pic.tif", 3, 2, {.rotation = 45, .preRip = true})}));
  EXPECT_EQ(lastReport(), "Rotation of pic.tif failed: cannot turn by 45 degrees");
  EXPECT_EQ(scratchFiles(), 0u);
}

// Clip masks: a red block on a grey background with a grey hole inside, once as an RGB
// image whose background the mask removes from the corners, once as an RGBA image whose
// background is already transparent, once as an RGBA image opaque all over. All must give
// the same shapes, pre-ripped too (where the picture's own alpha comes with its colours).
TEST_F(ImageTurnTest, ClipMasksWithAndWithoutErosion) {
  const std::vector<std::string> shape = {
      "gggggggg",  //
      "gRRRRRRg",  //
      "gRRRRRRg",  //
      "gRRggRRg",  //
      "gRRRRRRg",  //
      "gRRRRRRg",  //
      "gggggggg",
  };
  const auto ring = [&](int x, int y) { return x == 0 || y == 0 || x == 7 || y == 6; };
  const Colour created = [&](int x, int y) {
    return shape[y][x] == 'R' ? Rgba{255, 0, 0, 255} : Rgba{200, 200, 200, 255};
  };
  const Colour alpha = [&](int x, int y) {
    Rgba pixel = created(x, y);
    if (ring(x, y)) pixel = {0, 0, 0, 0};
    return pixel;
  };
  writeImage(folder.path() / "created.tif", 8, 7, created);
  writeImage(folder.path() / "alpha.tif", 8, 7, alpha, true);
  writeImage(folder.path() / "opaque.tif", 8, 7, created, true);
  const Legend legend = {{{0, 0, 0}, '.'}, {{0, 255, 255}, 'R'}, {{55, 55, 55}, 'g'}};

  const std::vector<std::string> cut = {
      "........", ".RRRRRR.", ".RRRRRR.", ".RRggRR.", ".RRRRRR.", ".RRRRRR.", "........",
  };
  const std::vector<std::string> eroded = {
      "........", "........", "..RRRR..", "..RggR..", "..RRRR..", "........", "........",
  };
  struct Case {
    const char* file;
    int clipMode;
    int erosion;
    int whiteManagement;
    const std::vector<std::string>& expected;
    bool preRip = false;
  };
  for (const Case& c : {Case{"created.tif", 2, 0, 1, cut}, Case{"alpha.tif", 1, 0, 1, cut},
                        Case{"created.tif", 2, 2, 1, eroded}, Case{"alpha.tif", 1, 2, 1, eroded},
                        // Without a white underlay there is nothing to hide: no erosion.
                        Case{"created.tif", 2, 2, 0, cut}, Case{"alpha.tif", 1, 3, 0, cut},
                        Case{"opaque.tif", 2, 0, 0, cut}, Case{"opaque.tif", 2, 0, 0, cut, true},
                        Case{"alpha.tif", 2, 0, 0, cut, true}, Case{"created.tif", 2, 0, 0, cut, true}}) {
    SCOPED_TRACE(testing::Message() << c.file << " erosion " << c.erosion << " white " << c.whiteManagement
                                    << " pre-rip " << c.preRip);
    calibration.SetWhiteManagement(c.whiteManagement);
    reports.clear();
    ASSERT_TRUE(load({imageLine(folder.path() / c.file, 8, 7,
                                {.clipMode = c.clipMode, .erosion = c.erosion, .preRip = c.preRip})}))
        << lastReport();
    EXPECT_EQ(picture(*layout, legend), c.expected);
    EXPECT_EQ(reports.front(), "Compute clipmask of " + (folder.path() / c.file).string());
    layout.reset();
    EXPECT_EQ(scratchFiles(), 0u);
  }
}

// A calibration that prints a design out of any colourway in its own channels, design
// channel c with ink c - 1, and otherwise as MappingCalibration does.
class OwnInksCalibration : public MappingCalibration {
 public:
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int colourway,
                                                               std::span<const std::uint8_t, 256> tone, int layer,
                                                               int flags, cmsHTRANSFORM transform) override {
    if (colourway >= 0 || image.channels.empty())
      return MappingCalibration::CreateImageColormap(image, colourway, tone, layer, flags, transform);
    const auto width = static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(image.entryCount) * width, 0);
    for (std::size_t e = 0; e < table.size() / width; ++e)
      for (std::size_t c = 1; c < image.channels.size() && c - 1 < width; ++c)
        table[e * width + c - 1] = image.channels[c].entryLevels[e];
    return table;
  }
};

// A clip-masked design prints in the layout's colourway, as the workstation shows it
// masked, or out of any colourway (-1) in its own channels, as it prints unmasked; a
// colourway the design does not have is refused, masked or not.
TEST_F(ImageTurnTest, ClipMaskedDesignsPrintTheLayoutsColourway) {
  // Ink 1 round ink 2; the colourways differ only in ink 2, and the mask cuts ink 1 away.
  writeChannelImage(folder.path() / "roses.tif", 3, 3, 3, [](int x, int y, int c) {
    const bool centre = x == 1 && y == 1;
    return static_cast<std::uint8_t>((c == 2) == centre ? 255 : 0);
  });
  std::ofstream(folder.path() / "roses.colorways")
      << "[Day]\n#1 = rgb 200 200 200\n#2 = rgb 255 0 0\n[Night]\n#1 = rgb 200 200 200\n#2 = rgb 0 0 255\n";
  const Legend legend = {{{0, 0, 0}, '.'},      {{55, 55, 55}, 'g'}, {{0, 255, 255}, 'R'},
                         {{255, 255, 0}, 'B'},  {{255, 0, 0}, '1'},  {{0, 255, 0}, '2'}};
  using Picture = std::vector<std::string>;
  const Picture day = {"ggg", "gRg", "ggg"}, night = {"ggg", "gBg", "ggg"}, own = {"111", "121", "111"};
  const Picture dayCut = {"...", ".R.", "..."}, nightCut = {"...", ".B.", "..."}, ownCut = {"...", ".2.", "..."};
  const Picture refused;
  const struct {
    int clipMode;
    int colourway;
    const Picture& expected;
  } cases[] = {
      {0, 0, day},    {0, 1, night},    {0, 2, refused},    {0, -1, own},
      // The design's own alpha: it has none, so all of it is opaque.
      {1, 0, day},    {1, 1, night},    {1, 2, refused},    {1, -1, own},
      // The mask is made of the picture the workstation shows, colourway 0 out of any.
      {2, 0, dayCut}, {2, 1, nightCut}, {2, 2, refused},    {2, -1, ownCut},
  };
  // The design's colours print only through a colour table.
  OwnInksCalibration mapping;
  const char* const loading[] = {"Loading roses.tif", "Loading roses.tif [Day]", "Loading roses.tif [Night]"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "clip mode " << c.clipMode << ", colourway " << c.colourway);
    const bool loaded =
        loadThrough({imageLine(folder.path() / "roses.tif", 3, 3, {.clipMode = c.clipMode, .colourway = c.colourway})},
                    mapping);
    if (c.expected.empty()) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(lastReport(), "Colourway 2 not found: roses.colorways has 2");
    } else {
      ASSERT_TRUE(loaded) << lastReport();
      EXPECT_EQ(picture(*layout, legend), c.expected);
      EXPECT_NE(std::find(reports.begin(), reports.end(), loading[c.colourway + 1]), reports.end());
    }
    layout.reset();
    EXPECT_EQ(scratchFiles(), 0u);
  }
}

// A calibration of four inks whose colour tables do not go through the colours a picture
// shows, as one that matches a colourway's colours with its own inks: design channel c
// prints with ink c - 1 out of any colourway and with ink c + k in colourway k (the inks
// counted round); a palette entry prints as its colour separates, the fourth ink telling
// the entry. The same picture printed through the colours it shows prints otherwise.
class ChannelInksCalibration : public FakeCalibration {
 public:
  ChannelInksCalibration() : FakeCalibration(4) {}
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int colourway,
                                                               std::span<const std::uint8_t, 256> tone, int, int,
                                                               cmsHTRANSFORM) override {
    const auto inks = static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(image.entryCount) * inks, 0);
    for (std::size_t e = 0; e < table.size() / inks; ++e) {
      std::uint8_t* entry = table.data() + e * inks;
      if (image.channels.empty()) {
        const PxfPaletteEntry& p = image.palette[e];
        RgbToInks(tone[p.red], tone[p.green], tone[p.blue], std::span<std::uint8_t>(entry, inks));
        entry[3] = static_cast<std::uint8_t>(100 + e);
        continue;
      }
      for (int c = 1; c < static_cast<int>(image.channels.size()); ++c)
        entry[static_cast<std::size_t>((c + colourway) % channels)] = image.channels[c].entryLevels[e];
    }
    return table;
  }
};

// A clip mask changes nothing but what it cuts: in every colourway and out of any, turned
// or not, a design (a multichannel Photoshop file of four inks without alpha, two
// colourways) and a picture print as they print unmasked, except where the mask cuts, which
// prints nothing. The design's own alpha (clip mode 1) cuts nothing; the background from
// the corners (clip mode 2) cuts the two outer bars of a design of four bars, and only the
// empty ground round a design with empty corners.
TEST_F(ImageTurnTest, AClipMaskChangesNothingButWhatItCuts) {
  constexpr int kWidth = 8, kHeight = 6;
  using Cut = std::function<bool(int, int)>;
  // Ink c in columns 2c - 2 and 2c - 1, all the way down.
  const InkLevel bars = [](int x, int, int c) { return static_cast<std::uint8_t>(x / 2 + 1 == c ? 255 : 0); };
  const Cut outerBars = [](int x, int) { return x < 2 || x >= kWidth - 2; };
  // Inks 1 to 3 side by side (1 and 2 overlapping) and ink 4 at half strength over their
  // lower half, inside a ring of empty ground.
  const InkLevel framed = [](int x, int y, int c) -> std::uint8_t {
    if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) return 0;
    switch (c) {
      case 1: return x <= 3 ? 255 : 0;
      case 2: return x == 3 || x == 4 ? 200 : 0;
      case 3: return x >= 5 ? 255 : 0;
      default: return y >= 3 ? 128 : 0;
    }
  };
  const Cut ring = [](int x, int y) { return x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1; };
  const Cut nothing = [](int, int) { return false; };

  const auto writeDesign = [&](const fs::path& path, const InkLevel& level) {
    writeInkDesign(path, kWidth, kHeight, level);
  };
  writeDesign(folder.path() / "bars.psd", bars);
  writeDesign(folder.path() / "framed.psd", framed);
  // The same four bars as a palette picture, which prints through its colour table.
  writePaletteImage(folder.path() / "stripes.tif", kWidth, kHeight,
                    {{200, 40, 40}, {40, 120, 40}, {40, 40, 160}, {90, 60, 20}}, [](int x, int) { return x / 2; });

  const struct {
    const char* file;
    int clipMode;
    const Cut& cut;
  } pictures[] = {
      {"bars.psd", composer::kClipKeepAlpha, nothing},
      {"bars.psd", composer::kClipCreateMask, outerBars},
      {"framed.psd", composer::kClipCreateMask, ring},
      {"stripes.tif", composer::kClipKeepAlpha, nothing},
      {"stripes.tif", composer::kClipCreateMask, outerBars},
  };
  ChannelInksCalibration inks;
  for (const auto& p : pictures) {
    const bool design = fs::path(p.file).extension() == ".psd";
    for (const int colourway : design ? std::vector<int>{0, 1, -1} : std::vector<int>{0}) {
      for (const int angle : {0, 90}) {
        SCOPED_TRACE(testing::Message() << p.file << ", clip mode " << p.clipMode << ", colourway " << colourway
                                        << ", " << angle << " degrees");
        const int width = angle == 0 ? kWidth : kHeight, height = angle == 0 ? kHeight : kWidth;
        const fs::path path = folder.path() / p.file;
        auto expected = compose(path, width, height, {.rotation = angle, .colourway = colourway}, &inks);
        const auto masked =
            compose(path, width, height, {.rotation = angle, .clipMode = p.clipMode, .colourway = colourway}, &inks);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(height));
        // What the mask cuts prints nothing; the mask turns with the design.
        const auto inkBytes = static_cast<std::size_t>(inks.channels);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const bool cut = angle == 0 ? p.cut(x, y) : p.cut(y, kHeight - 1 - x);
            if (cut) std::fill_n(expected[y].begin() + x * inkBytes, inkBytes, 0);
          }
        }
        EXPECT_EQ(masked, expected);
        layout.reset();
        EXPECT_EQ(scratchFiles(), 0u);
      }
    }
  }
}

// A clip mask falls where it falls unturned: a design of four inks inside a border of one,
// clip-masked from the corners (which cuts the border) and turned any way, with or without
// a crop box round the whole picture, prints in every colourway and out of any byte for
// byte as the same design with its border empty prints unmasked; that design prints the
// same with the clip mask of its own alpha as without. The design is placed at its own
// size, enlarged to a whole number of dots a pixel, and enlarged by a fraction (a 300 dpi
// design on a 720 dpi printer), where the mask's edge must meet the colours' edge exactly.
TEST_F(ImageTurnTest, AClipMaskFallsOnItsPictureHoweverTurned) {
  struct Design {
    int width, height, border;
    int dotsAcross, dotsDown;  // the object's size unturned
  };
  const Design designs[] = {
      {24, 16, 4, 240, 160},
      {240, 160, 24, 240, 160},
      {240, 160, 24, 576, 384},
  };
  const auto level = [](const Design& d, bool border) -> InkLevel {
    return [d, border](int x, int y, int c) -> std::uint8_t {
      if (x < d.border || y < d.border || x >= d.width - d.border || y >= d.height - d.border)
        return border && c == 2 ? 255 : 0;
      if (x < d.width / 2) return c == 1 ? 255 : 0;
      return c == 3 ? 255 : c == 4 ? 128 : 0;
    };
  };

  ChannelInksCalibration inks;
  for (const Design& d : designs) {
    writeInkDesign(folder.path() / "framed.psd", d.width, d.height, level(d, true));
    writeInkDesign(folder.path() / "open.psd", d.width, d.height, level(d, false));
    for (const int angle : {0, 90, 180, 270}) {
      for (const bool cropped : {false, true}) {
        for (const int colourway : {-1, 0, 1}) {
          SCOPED_TRACE(testing::Message() << d.width << " x " << d.height << " pixels on " << d.dotsAcross << " x "
                                          << d.dotsDown << " dots, " << angle << " degrees, crop box " << cropped
                                          << ", colourway " << colourway);
          const bool quarter = angle == 90 || angle == 270;
          const int width = quarter ? d.dotsDown : d.dotsAcross;
          const int height = quarter ? d.dotsAcross : d.dotsDown;
          ImageOptions options{.rotation = angle, .colourway = colourway};
          if (cropped) {
            options.cropWidth = d.width;
            options.cropHeight = d.height;
          }
          const auto expected = compose(folder.path() / "open.psd", width, height, options, &inks);
          options.clipMode = composer::kClipCreateMask;
          const auto masked = compose(folder.path() / "framed.psd", width, height, options, &inks);
          EXPECT_EQ(differingDots(masked, expected, inks.channels), "");
          // The design's own alpha (it has none) cuts nothing.
          options.clipMode = composer::kClipKeepAlpha;
          const auto kept = compose(folder.path() / "open.psd", width, height, options, &inks);
          EXPECT_EQ(differingDots(kept, expected, inks.channels), "");
          layout.reset();
          EXPECT_EQ(scratchFiles(), 0u);
        }
      }
    }
  }
}

// A design the image layer refuses says why, the same with a clip mask as without.
TEST_F(ImageTurnTest, ADamagedDesignSaysWhyWithOrWithoutAClipMask) {
  pxf_test::PsdSpec grey;
  grey.mode = 1;
  grey.planes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  std::vector<std::uint8_t> bytes = pxf_test::psdBytes(grey);
  bytes.resize(bytes.size() - 3);  // the last row's coded bytes are gone
  const fs::path cut = folder.path() / "cut.psd";
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (const int clipMode : {0, composer::kClipKeepAlpha, composer::kClipCreateMask}) {
    SCOPED_TRACE(clipMode);
    EXPECT_FALSE(load({imageLine(cut, 5, 3, {.clipMode = clipMode})}));
    EXPECT_EQ(lastReport(), "cut.psd cannot be read: the Photoshop file is cut short");
    EXPECT_EQ(scratchFiles(), 0u);
  }
}

TEST_F(ImageTurnTest, ClipMaskOfAMissingImageIsNotFound) {
  EXPECT_FALSE(load({imageLine(folder.path() / "gone.tif", 4, 4, {.clipMode = 2})}));
  EXPECT_EQ(lastReport(), "gone.tif not found");
  EXPECT_EQ(scratchFiles(), 0u);
}

}  // namespace
