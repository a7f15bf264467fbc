#pragma once
// One item placed on the page: an image with its repeats, a colour atlas page, a colour
// chart page or an isolated text. The object carries everything the layout file writes
// for it (geometry in millimetres, repeat and step, crop, colourway, layer, rendering,
// tone, colour bands, remarks, clip mask, erosion, rotation) and derives its on-screen
// pixel geometry from the page's zoom. It is plain data and rules: the widget that shows
// it and the loader that fills its preview are built on top of it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/colour/colour_chart_file.h"
#include "layout/colour_atlas_page.h"
#include "layout/preview_bitmap.h"
#include "layout/text_object_data.h"
#include "layout/tone_curve.h"

class LayoutView;

enum class ObjectKind : int {
  kNone = 0,          // constructed, not yet made any kind
  kImage = 1,
  kMissingImage = 2,  // an image or chart file that could not be read: a placeholder
  kAtlasPage = 3,
  kChartPage = 4,
  kSquarePage = 6,
  kSaturationPage = 8,
  kText = 9,
};

// Bits of `options` (and of the page's `Options`).
namespace object_options {
inline constexpr int kBands = 0x1;
inline constexpr int kBandTop = 0x2;
inline constexpr int kBandBottom = 0x4;
inline constexpr int kBandLeft = 0x8;
inline constexpr int kBandRight = 0x10;
inline constexpr int kBandCodes = 0x20;
inline constexpr int kRemarks = 0x40;
inline constexpr int kMirror = 0x80;        // read from the page, never from an object
inline constexpr int kPageBands = 0x8000;   // read from the page, never from an object
inline constexpr int kRemarksAbove = 0x20000;
inline constexpr int kRemarksBelow = 0x40000;
}  // namespace object_options

// One colour of an image's colour bands: its display colour (red in the low byte), its
// colour in PageScript form ("RGB,1,2,3", "SPOT,10,20,") and its label.
struct BandColour {
  std::uint32_t colour = 0;
  std::string spec;
  std::string label;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// The wanted placement of an object (SetPlacement). With keepAspect a changed width or
// height keeps the image's own aspect.
struct PlacementRequest {
  double x = 0, y = 0;
  double width = 0, height = 0;
  double repeatWidth = 0, repeatHeight = 0;
  double stepX = 0, stepY = 0;
  bool keepAspect = false;
};

// What the view has to do after SetPlacement: the object's window always moves to its
// rectangle; `repaint` asks for a full repaint, `reloadRequested` says the preview must
// be loaded again (the object's reloadPending is set then).
struct PlacementResult {
  bool repaint = false;
  bool reloadRequested = false;
};

// Lines of a layout file kept as they were read because the workstation does not
// understand them, in their place: before the records of their object (or, for the page,
// in the head) and after them (for the page: after the last object's block).
struct LinesKept {
  std::vector<std::string> before;
  std::vector<std::string> after;
  bool operator==(const LinesKept&) const = default;
};

// The settings of a placeholder, besides its place, that the records of its block carry:
// an image's record with its band and remark records, or a chart page's record; none of a
// record the workstation cannot understand (an atlas page), which is written as read. The
// settings the record of its kind does not carry stay at their defaults. The overlay and
// the engraving layer are left out: the properties form sets them for an object without
// ink channels, as a placeholder is, whatever the file said, and offers no choice of them
// for it.
struct PlaceholderSettings {
  double width = 0, height = 0;
  int labelSize = 0;
  double repeatWidth = 0, repeatHeight = 0;
  double stepX = 0, stepY = 0;
  int options = 0;
  std::int16_t rotation = 0;
  std::string remarks;
  std::int16_t colorway = 0;
  int gamma = 0, contrast = 0, brightness = 0;
  std::uint8_t rendering = 0;
  std::string raster, curve;
  std::uint8_t useEmbeddedProfile = 0, clipMask = 0, erosion = 0;
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  double bandWidth = 0, bandHeight = 0;
  std::uint8_t bandOogNotSigned = 0;
  std::uint8_t chartGap = 0, chartPage = 0, chartLabelsInside = 0, chartLabels = 0;
  bool operator==(const PlaceholderSettings&) const = default;
};

// A placeholder's record and the lines after it in its block, as they were read, with
// the PageScript the print server draws for it: the workstation cannot draw those again
// without the file or the atlas page. The page's settings among them are left to the
// page, which writes them in its head. `x`, `y` and `settings` are the placeholder's as
// read.
struct PlaceholderBlock {
  std::vector<std::string> lines;
  double x = 0, y = 0;
  PlaceholderSettings settings;
};

// The remark text's prefix "#dd#" gives the text height in millimetres; without it the
// height is 4 and the whole text is remark lines.
inline constexpr int kDefaultRemarkHeight = 4;
int RemarkTextHeight(std::string_view remarks);
// The remark text after its height prefix.
std::string_view RemarkLines(std::string_view remarks);
// 1 + the number of carriage returns of the remark text.
int RemarkLineCount(std::string_view remarks);

class LayoutObject {
 public:
  static constexpr std::size_t kMaxBandColours = 64;
  static constexpr std::size_t kMaxLayerUses = 32;
  static constexpr std::size_t kMaxRemarkLength = 512;

  // New objects take the calibration's default tone settings.
  struct ToneDefaults {
    int gamma = 0, contrast = 0, brightness = 0;
  };

  LayoutObject() = default;
  explicit LayoutObject(const ToneDefaults& tone);
  // A load of the preview that still runs is told that its result is no longer wanted.
  ~LayoutObject();
  LayoutObject(const LayoutObject&) = delete;
  LayoutObject& operator=(const LayoutObject&) = delete;

  // Make the object one of the kinds and compute its geometry. The view gives each kind
  // its window.
  void CreateImageWindow(const LayoutView& view);
  void CreateImageWindowUnscrolled(const LayoutView& view);
  void CreateMissingImageWindow(const LayoutView& view);
  void CreateChartWindow(const LayoutView& view);
  void CreateTextWindow(const LayoutView& view);
  // An atlas page of kind 3, 6 or 8 with its page from the code; false (and no change)
  // for another kind or a chip count the atlas does not have.
  bool CreateAtlasWindow(std::string_view pageCode, int chips, ObjectKind atlasKind, const LayoutView& view);
  // Gives the object its text record with the record's defaults.
  void CreateTextData();

  // The pixel geometry at the view's zoom, with and without its scroll position.
  void UpdateGeometry(const LayoutView& view);
  void UpdateGeometryUnscrolled(const LayoutView& view);
  // Moves a rectangle past the page colour bands when the page shows them.
  void ApplyBandOffset(PixelRect& rect, const LayoutView& view) const;
  // The object's window rectangle in view client pixels, bands and remarks included.
  PixelRect WindowRect(const LayoutView& view) const;

  // Applies a wanted placement (null: only recompute). Never fails: positions beyond the
  // page become 0, sizes below 1 mm become 1 mm. In editions 1, 4 and 6 the repeat area
  // follows the size.
  PlacementResult SetPlacement(const PlacementRequest* request, const LayoutView& view, int edition);
  // Image objects only: flags the object for its loader; true when the loader must be woken.
  // A load that runs already stops at its next row and its result is dropped.
  bool RequestReload();
  // Percent of the preview's rows read by the running load; 0 when none runs.
  int LoadProgress() const;

  // The settings a placeholder's block depends on, as they are now.
  PlaceholderSettings placeholderSettings() const;

  // The name of the selected colourway, empty when the index lies outside the list.
  std::string_view selectedColorwayName() const;

  // --- Window companions ----------------------------------------------------------------
  std::unique_ptr<ColorAtlasPage> atlasPage;  // kinds 3, 6 and 8
  std::unique_ptr<TextObjectData> textData;   // kind 9
  bool selected = false;
  ObjectKind kind = ObjectKind::kNone;
  // A placeholder (kMissingImage) of an image or chart page whose file could not be read
  // keeps that kind here and every field of its record, so the object returns once its
  // file reads again. kNone: a placeholder of a record the workstation cannot understand
  // (an atlas page of a chip count the atlas lacks).
  ObjectKind placeholderOf = ObjectKind::kNone;
  // The writer writes a placeholder's block back as it was read, moved with the
  // placeholder, while the placeholder keeps the settings it was read with; once the
  // operator changes one, it writes the record from the fields (an image's or a chart
  // page's), with the kept lines. The block of a record the workstation cannot understand
  // is always written as read.
  PlaceholderBlock placeholderBlock;
  // The lines of the object's block in the layout file it was read from that the
  // workstation does not understand, as they were and where they were, so that opening
  // and saving a layout loses none of them and the print server reads each where it did.
  LinesKept keptLines;
  std::string atlasName;  // the atlas page code of kinds 3, 6 and 8

  // --- Pixel geometry (derived by UpdateGeometry) ---------------------------------------
  int pxX = 0, pxY = 0;
  int pxWidth = 0, pxHeight = 0;
  int pxTileWidth = 0, pxTileHeight = 0;
  int pxBandLeft = 0, pxBandRight = 0, pxBandTop = 0, pxBandBottom = 0;
  int pxBandWidth = 0, pxBandHeight = 0;
  int pxRemarkHeight = 0;
  int shownBandRepeat = 0, shownOptions = 0;

  // --- Image information ----------------------------------------------------------------
  std::string imagePath;  // the image (kind 1), the chart file (kind 4) or the missing image
  std::uint8_t imageType = 0;  // 3 indexed, 7 multichannel, anything else RGBA
  int allowedOptions = 0;
  std::vector<std::string> colorwayNames;
  std::vector<std::string> channelNames;
  std::vector<BandColour> bandColors;  // at most 64
  double imageWidthMm = 0, imageHeightMm = 0;
  double imageRepeatWidthMm = 0, imageRepeatHeightMm = 0;
  double imageStepXMm = 0, imageStepYMm = 0;
  double pixelsPerMm = 0;
  bool cropEnabled = false;
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  double repeatLimitMm = 0;

  // --- Settings -------------------------------------------------------------------------
  int options = 0;
  std::uint8_t rendering = 0;  // 0 "Paint", 1 "Photo", 2 "ICC"
  std::uint8_t overlay = 0;    // 0 "Spectrum", 1 "RGB", 2 "Color Sum"
  std::uint8_t useEmbeddedProfile = 0;
  // The ICC profile the image file embeds (when the calibration takes ICC input) and its
  // description; empty when none.
  std::vector<std::uint8_t> profileData;
  std::string profileName;
  std::uint8_t clipMask = 0;  // 0 "None", 1 "Use alpha", 2 "Create mask"
  std::uint8_t erosion = 0;   // 0..8
  std::uint8_t driverCapsBit64 = 0;
  std::int16_t colorway = 0;
  std::int16_t layer = 0;
  std::string remarks;  // lines separated by CR LF, optionally after a "#dd#" height prefix
  int labelSize = 3;
  std::uint8_t bandRepeat = 0;
  std::uint8_t bandLayerNumbers = 0;
  std::uint8_t bandOogNotSigned = 0;
  int contrast = 0, brightness = 0, gamma = 0;
  double x = 0, y = 0;
  double width = 0, height = 0;
  double repeatWidth = 0, repeatHeight = 0;  // 0: no repeat
  double stepX = 0, stepY = 0;               // brick and drop offset
  double bandWidth = 30, bandHeight = 15;
  double totalWidth = 0, totalHeight = 0;    // with bands and remarks, for automatic placement
  std::int16_t rotation = 0;
  std::string raster;  // screening file, empty for none
  std::string curve;   // curve file, empty for none
  // White and glossy layer use of the spot channels: pairs (use, channel index).
  std::array<std::array<std::uint8_t, 2>, kMaxLayerUses> layerUse{};

  // --- Chart page (kind 4) --------------------------------------------------------------
  std::vector<ColorPatchRecord> chartPatches;  // one chart page: columns x rows records
  std::uint8_t chartColumns = 0, chartRows = 0;
  std::uint8_t chartGap = 0;  // millimetres
  std::uint8_t chartTransposed = 0;
  std::uint8_t chartPage = 0;
  std::uint8_t chartLabelsInside = 1;
  std::uint8_t chartLabels = 1;

  // --- Preview (filled by the image loader, on the user-interface thread) ----------------
  std::shared_ptr<const PreviewBitmap> preview;  // null until the first load ends
  ToneCurve toneTable = BuildToneCurve(0, 0, 0);  // of the last load's tone settings
  // The load that runs for this object, if any (see PreviewLoadTicket).
  std::shared_ptr<PreviewLoadTicket> activeLoad;

  // --- Loader state, shared with the image loader thread --------------------------------
  std::atomic<bool> reloadPending{false};
  std::atomic<bool> loaded{false};
  std::atomic<bool> closing{false};
  std::mutex mutex;  // guards geometry, image and settings while placement and loads run

 private:
  void computeGeometry(const LayoutView& view, bool scrolled);
};
