// The print server's layout reader: the input is a layout file, read once for a job of
// four ink channels and once for a preview, over a small calibration stand-in, at a dot a
// millimetre (a tenth of that for a page of tall texts or wide images). Every object the
// reader makes yields both ends of its first and last line. "$IMAGE" in the input names a
// small RGBA image in the private folder and "$DESIGN" a small design of two ink
// channels, so that IMAGE lines can load them. "$REMAP" names a level remap file that
// holds the input from its first line beginning with "FLAT" (empty without one); to the
// layout reader those are lines of no keyword it knows. "$LONGLINE" names a file whose
// first line, a remap file's head, runs past the 1 MiB every text line is bounded to: an
// input that large would not be a seed worth keeping.

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "layout/page_script.h"
#include "platform/pxf/pxf.h"
#include "platform/text_lines.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/layout_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/pxf/design_files.h"

namespace {

constexpr int kChannels = 4;
// 25.4 dots per inch: a dot a millimetre keeps objects small unless a line stretches them.
constexpr double kResolution = 25.4;
// A text is drawn whole as the page is read, at a cost that grows with the square of its
// height, and an image keeps tables as wide as its repeats: a text a metre tall took a
// hundred times as long as other inputs, and most of the fuzzing time went to the
// mutations of such a seed; thirty images a kilometre wide took half a minute. A page
// whose texts would be taller, or images wider, than these many dots (at the stretch its
// lines give) is read at a tenth of the resolution, which draws the same glyphs, boxes,
// repeats and refusals smaller.
constexpr double kMaxTextDots = 200;
constexpr double kMaxImageDots = 100'000;
// The columns drawn at each end of an object's row.
constexpr int kDrawnColumns = 256;

// Conversions simple enough to hold no surprises of their own; three named spot colours,
// one of each kind.
class StandInCalibration final : public ComposerCalibration {
 public:
  int ChannelCount() const override { return kChannels; }
  int Version() const override { return 650; }
  void SetWhiteManagement(int value) override { whiteManagement_ = value; }
  int WhiteManagement() const override { return whiteManagement_; }
  int GetInkChannelMap(std::span<std::uint8_t> map) override {
    const std::size_t entries = std::min<std::size_t>(kChannels, map.size() / 2);
    for (std::size_t i = 0; i < entries; ++i) {
      map[2 * i] = static_cast<std::uint8_t>(i);
      map[2 * i + 1] = 255;
    }
    return static_cast<int>(entries);
  }
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    std::fill(inks.begin(), inks.end(), 0);
    const int rgb[3] = {red, green, blue};
    for (std::size_t c = 0; c < std::min<std::size_t>(3, inks.size()); ++c)
      inks[c] = static_cast<std::uint8_t>(255 - std::clamp(rgb[c], 0, 255));
  }
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
  }
  void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    RgbToInks(red, green, blue, inks);
  }
  // A design's map: each ink at the level of the design channel after the ground, so
  // that the remapped levels reach the page. Pictures convert colour by colour.
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int,
                                                               std::span<const std::uint8_t, 256>, int, int,
                                                               cmsHTRANSFORM) override {
    if (image.channels.empty()) return std::nullopt;
    const auto entries = static_cast<std::size_t>(std::max(image.entryCount, 0));
    std::vector<std::uint8_t> map(entries * kChannels);
    for (std::size_t c = 1; c < std::min<std::size_t>(image.channels.size(), kChannels + 1); ++c) {
      const std::vector<std::uint8_t>& levels = image.channels[c].entryLevels;
      fuzz::expect(levels.size() >= entries, "a design channel lacks the levels of some entries");
      for (std::size_t e = 0; e < entries; ++e) map[e * kChannels + c - 1] = levels[e];
    }
    return map;
  }
  int LabToInks(float L, float, float, std::span<std::uint8_t> inks) override {
    std::fill(inks.begin(), inks.end(), static_cast<std::uint8_t>(std::clamp(100.0f - L, 0.0f, 100.0f)));
    return L > 90 ? 1 : 0;
  }
  int GetSpotColor(std::string_view name, std::array<float, 12>& values) override {
    struct Spot {
      std::string_view name;
      int kind;
      std::array<float, 12> values;
    };
    static constexpr Spot kSpots[] = {{"Rgb", 1, {10, 20, 30}}, {"Lab", 2, {50, 10, -10}}, {"Inks", 5, {255, 0, 128, 64}}};
    for (const Spot& spot : kSpots) {
      if (spot.name != name) continue;
      values = spot.values;
      return spot.kind;
    }
    return 0;
  }
  void InksToPreviewRgb(std::span<const std::uint8_t> inks, std::array<std::uint8_t, 3>& rgb) override {
    for (std::size_t c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(255 - (c < inks.size() ? inks[c] : 0));
  }
  void RgbToPreviewRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) override {
    rgb = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
  }
  int LabToPreviewRgb(float L, float, float, std::array<std::uint8_t, 3>& rgb) override {
    rgb.fill(static_cast<std::uint8_t>(std::clamp(L * 2.55f, 0.0f, 255.0f)));
    return 0;
  }

 private:
  int whiteManagement_ = 0;
};

// A 5 x 3 RGBA image written once through the image layer.
const std::string& imagePath() {
  static const std::string path = [] {
    const std::string file = (fuzz::privateFolder() / "image.tif").string();
    PxfHandle image = PXF_Open(file, "w,tif");
    fuzz::expect(image != nullptr, "cannot create the layout's image");
    PXF_SetImageType(image, kPxfTypeRgba);
    PXF_GetInfo(image).width = 5;
    PXF_GetInfo(image).height = 3;
    PXF_WriteInfo(image);
    std::array<std::uint8_t, 5 * 4> row{};
    for (int y = 0; y < 3; ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(40 * y + 7 * i);
      PXF_WriteRGBALine(image, y, row);
    }
    fuzz::expect(PXF_Close(image) == 0, "cannot write the layout's image");
    return file;
  }();
  return path;
}

// A 4 x 2 separated TIFF of two inks, each at a few levels.
const std::string& designPath() {
  static const std::string path = [] {
    const std::filesystem::path file = fuzz::privateFolder() / "design.tif";
    pxf_test::writeInkTiff(file, 4, 2, {"Leaf", "Petal"},
                           {{0, 60, 128, 255, 255, 128, 60, 0}, {255, 0, 0, 90, 90, 200, 0, 255}});
    return file.string();
  }();
  return path;
}

// A remap file's head one byte longer than a line may be, without a line end.
const std::string& longLinePath() {
  static const std::string path =
      fuzz::writeFile("long_line.flat", "FLAT" + std::string(platform::kMaxLineLength - 3, '-'));
  return path;
}

// The input from its first line that begins with "FLAT", the head of a level remap file.
std::string_view remapPart(std::string_view input) {
  static constexpr std::string_view kRemapHead = "FLAT";
  for (std::size_t line = 0;;) {
    if (input.substr(line).starts_with(kRemapHead)) return input.substr(line);
    line = input.find('\n', line);
    if (line == std::string_view::npos) return {};
    ++line;
  }
}

std::string withFilePaths(std::string_view text, const std::string& remapPath) {
  struct NamedFile {
    std::string_view placeholder;
    const std::string& path;
  };
  const NamedFile files[] = {
      {"$IMAGE", imagePath()}, {"$DESIGN", designPath()}, {"$REMAP", remapPath}, {"$LONGLINE", longLinePath()}};
  std::string layout;
  while (!text.empty()) {
    // Every name begins with a '$': the text up to the next one goes as it is.
    const std::size_t dollar = std::min(text.find('$'), text.size());
    layout += text.substr(0, dollar);
    text.remove_prefix(dollar);
    if (text.empty()) break;
    const auto named = std::find_if(std::begin(files), std::end(files),
                                    [&](const NamedFile& file) { return text.starts_with(file.placeholder); });
    if (named == std::end(files)) {
      layout += text.front();
      text.remove_prefix(1);
      continue;
    }
    layout += named->path;
    text.remove_prefix(named->placeholder.size());
  }
  return layout;
}

// The resolution the page is read at: kResolution, or a tenth of it for a page whose texts
// or images would be larger than kMaxTextDots or kMaxImageDots.
double readingResolution(const std::uint8_t* data, std::size_t size) {
  double stretch = 1;
  double tallestText = 0, widestImage = 0;  // millimetres
  fuzz::forEachLine(data, size, [&](std::string_view line) {
    const layout_file::KeywordLine split = layout_file::splitKeyword(line);
    if (split.keyword == layout_file::kStretch) {
      for (std::string_view field : layout_file::splitFields(split.values))
        stretch = std::max(stretch, 1 + layout_file::leadingNumber(field) / 100);
    } else if (split.keyword == page_script::kTextKeyword || split.keyword == layout_file::kIsolatedText) {
      const std::vector<std::string_view> fields = layout_file::splitFields(split.values);
      if (fields.size() > 3) tallestText = std::max(tallestText, layout_file::leadingNumber(fields[3]));
    } else if (split.keyword == layout_file::kImage) {
      const std::vector<std::string_view> fields =
          layout_file::splitFieldsWithLeadingText(split.values, layout_file::kImageFieldCount);
      for (const std::size_t width : {std::size_t{4}, std::size_t{6}}) {  // a repeat's and the whole image's
        if (fields.size() > width) widestImage = std::max(widestImage, layout_file::leadingNumber(fields[width]));
      }
    }
  });
  const double dotsPerMm = stretch * kResolution / 25.4;
  const bool large = tallestText * dotsPerMm > kMaxTextDots || widestImage * dotsPerMm > kMaxImageDots;
  return large ? kResolution / 10 : kResolution;
}

// The first and last rows of the object, each at its left and right ends. Drawing whole
// rows of objects a kilometre wide took seconds an input (a hundred such patches, or
// thirty such images, fit in a few kilobytes); the ends reach the same columns, the
// farthest included.
void drawEdges(D_LayoutObj& object, int bytesPerPixel) {
  if (object.w <= 0 || object.h <= 0) return;
  const int columns = std::min(object.w, kDrawnColumns);
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(columns) * static_cast<std::size_t>(bytesPerPixel));
  for (int row : {0, object.h - 1}) {
    for (int first = 0;; first = object.w - columns) {
      fuzz::expect(object.GetLine(row, first, first + columns - 1, scratch) != nullptr, "an object gives no line");
      object.GetMask();
      if (first == object.w - columns) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::asText(data, size);
  const std::string remapPath = fuzz::writeFile("levels.flat", remapPart(input));
  const std::string path = fuzz::writeFile("layout.ldf", withFilePaths(input, remapPath));
  StandInCalibration calibration;
  const double resolution = readingResolution(data, size);
  for (bool preview : {false, true}) {
    composer::LayoutReadOptions options;
    options.xResolution = options.yResolution = resolution;
    options.context.calibration = &calibration;
    options.context.preview = preview;
    options.context.bytesPerPixel = preview ? 3 : kChannels;
    platform::Result<composer::LayoutPage> page = composer::ReadLayoutPage(path, options);
    if (!page) continue;
    for (const auto& object : page->objects) {
      fuzz::expect(std::int64_t{object->x} + object->w <= page->right, "an object reaches past the page's right edge");
      drawEdges(*object, options.context.bytesPerPixel);
    }
  }
  return 0;
}
