#pragma once
// An image placed on the page: one picture scaled to a repeat and tiled over the object's
// area, with brick (horizontal) and half-drop (vertical) shifts, read row by row through
// the image layer (platform/pxf) and converted into the calibration's ink values, or
// copied as RGB for a preview.
//
// How rows are read and converted is chosen once, at Load, from the image and the
// calibration:
//   - RGB rows (and RGBA rows, whose alpha becomes the object's mask) converted pixel by
//     pixel: through the tone curve and the calibration's RGB separation, or first
//     through an ICC transform into the calibration's output profile (colour flags
//     conversion mode 2), which may write the device channels themselves;
//   - palette indices through a colour table the calibration builds for the image (its
//     colourway, tone curve and transform), or, for white and glossy layer jobs, the
//     table of the one selected design channel;
//   - design channels copied into the ink channels, for spot and channel calibrations;
//   - packed Lab values through the calibration's Lab lookup table;
//   - pre-ripped: the image's distinct colours indexed into a scratch file (asked for by
//     the layout, and always for an image that cannot seek or a multi-channel image the
//     calibration does not print channel by channel), through a colour table the
//     calibration builds for those colours.
// A clip mask makes a masked RGBA copy first, in the layout's colourway; the picture then
// prints from its own file as it would unmasked, and only the copy's alpha is read, beside
// the picture's rows, as the object's mask. A turned image is turned into a scratch file in
// the pixel layout of its read mode, and read from there; a clip mask turns in the same
// pass, its alpha stored after each pixel's bytes, so that mask and picture can never turn
// apart. The mask is taken at the very image columns the colours are. Scratch files go
// with the object.
//
// A multi-channel image with a pattern prints its design channels as layers: a channel is
// present in a pixel where its (remapped) value exceeds the pattern's threshold there, and
// the set of present channels (the second channel the most significant bit) selects a
// row of the calibration's layer colour map. A separation (separation_object.h) is an
// image object that prints one separation of its image as dots.
//
// A composed object row is reused while page rows show the same image rows; an image row
// is read once for all the repeats that show it. Rows are read under the lock of the
// image's handle only (see image_source_table.h); converting them takes no lock. The
// object belongs to one composer's worker once loaded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/image_colour_transform.h"
#include "printsrv/composer/image_pattern.h"
#include "printsrv/composer/image_source_table.h"
#include "printsrv/composer/image_tables.h"
#include "printsrv/composer/image_temp_file.h"
#include "printsrv/composer/layout_obj.h"

// What an IMAGE line of the layout asks for besides the object's place and repeat.
struct ImageRequest {
  std::string path;
  int colourway = 0;
  double gamma = 1;
  int contrast = 0;    // -10..10
  int brightness = 0;  // -10..10
  int rotation = 0;    // 0, 90, 180 or 270
  // Bits 4 to 7 the conversion mode (1 through the calibration's second cache, 2 through
  // ICC), bits 8 to 11 a rendering the calibration's colour maps take.
  int colourFlags = 0;
  std::string patternPath;  // a pattern file name, found in the pattern folders; empty: none
  std::string remapPath;    // empty: none
  bool useEmbeddedProfile = false;
  int clipMode = 0;
  int selectedLayer = 0;  // the design channel of a white or glossy job; a separation's index
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  int erosion = 0;
  bool preRip = false;
};

// What the page around the object gives it.
struct ImagePageSettings {
  int jobType = 0;                // 0 normal, 1 white layer, 2 glossy layer, 3 to 7 layer jobs
  cmsHPROFILE proofing = nullptr;  // the layout's proofing profile, or null
  // The resolution the object is placed at (dots per inch), which a pattern's tile pixels
  // are scaled to.
  double xResolution = 25.4;
  double yResolution = 25.4;
};

class D_LayoutObj_IMAGE : public D_LayoutObj {
 public:
  // How the image's rows are read.
  enum class ReadMode { kRgb, kRgba, kIndex, kChannels };

  D_LayoutObj_IMAGE(const ObjectContext& context, int left, int top, int width, int height);
  ~D_LayoutObj_IMAGE() override;

  // Opens the image, reports "Loading %s" and chooses how its rows are read and converted.
  // Fails with "%s not found" (the file name) when there is no such file or too many
  // images are open, "%s cannot be read: " and the reason for a file that is not an image
  // the image layer reads, "Colourway %d not found: %s has %d" (the colourway file's name
  // and how many it holds) for a colourway the design does not have, with or without a
  // clip mask, "%s: Number of layers out of limit" when the calibration makes no colour
  // table for a palette or multi-channel image, "Calibration %s: its colour calibration is
  // not finished" for a picture the calibration would have to separate without its colour
  // measurements, "%s: picture row %d is damaged" when the clip mask, the pre-rip or the
  // turn meets a row that cannot be read, "Clip mask of %s failed: ", "Pre-rip of %s
  // failed: " or "Rotation of %s failed: " and the reason when one of them fails otherwise
  // (for the pre-rip "too many colours" when the image has more colours than the colour
  // table holds; else, as for the others, mostly why its scratch file could not be
  // written); with the texts of ImagePattern::Load when a
  // multi-channel image names a pattern that is missing or cannot be read. The reasons go
  // to the debug log.
  platform::Status Load(const ImageRequest& request, const ImagePageSettings& page);

  // One repeat of tileWidth x tileHeight pixels (each at least 1), to which the image is
  // scaled; each row of repeats is shifted shiftX pixels to the right of the one above
  // (brick), each column of repeats shiftY lines down from the one left of it (half
  // drop); 0 is no shift.
  void SetRepeat(int tileWidth, int tileHeight, int shiftX, int shiftY);
  // Where the repeat starts: the object's row 0 and column 0 show repeat row `vertical`
  // and column `horizontal` (a layout measured from the bottom-left corner).
  void SetRepeatOffset(int vertical, int horizontal);

  // With `rename` the source file is renamed when the object is destroyed (pic.tif
  // becomes pic._if, in its own folder), unless KeepSourceFile was called.
  void RenameSourceAfterwards(bool rename) { renameSource_ = rename; }
  void KeepSourceFile() override { renameSource_ = false; }

  const std::uint8_t* GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t> scratch) override;
  const std::uint8_t* GetMask() override;
  std::string_view LineFailure() const override { return lineFailure_; }
  std::pair<int, int> RepeatSize() const override { return {tileWidth_, tileHeight_}; }

  ReadMode readMode() const { return mode_; }
  // The bytes the object keeps for composing.
  std::size_t keptBytes() const;

 protected:
  // Loads the object as a separation (separation_object.h).
  platform::Status LoadSeparation(const ImageRequest& request, const ImagePageSettings& page);

 private:
  // One image row as read, and as converted by the ICC transform.
  struct SourceRow {
    int row = -1;
    std::uint64_t lastUse = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint8_t> converted;
    std::vector<std::uint8_t> clipAlpha;  // the clip mask's alpha of each pixel; empty without one
  };

  // Opens the image at `openPath` (the request's own file, or a copy of it) in the
  // request's colourway, within its crop box when `cropped`, else whole.
  platform::Status OpenSource(const std::string& openPath, const ImageRequest& request, const std::string& fileName,
                              bool cropped);
  // Turns the image as asked, makes the buffers of the read mode and a repeat of the
  // whole object.
  platform::Status FinishLoad(const std::string& fileName, int rotation);
  platform::Status ChooseReadMode(const std::string& fileName, const PxfImageInfo& info, int jobType, bool preRip);
  platform::Status MakeLayerTable(const std::string& fileName, const PxfImageInfo& info);
  platform::Status MakeColourTable(const std::string& fileName, const PxfImageInfo& info, int jobType);
  // Refuses a picture whose inks the calibration would separate while its colour
  // calibration is not finished; once the read mode is chosen.
  platform::Status CheckColourCalibration(const std::string& fileName) const;
  // Pre-rips the image (image_prerip.h) and takes the colour table of its colours.
  platform::Status PreRip(const std::string& fileName, const PxfImageInfo& info, bool channels);
  platform::Status Rotate(const std::string& fileName, int angle);
  // Masks the opened image into a scratch copy (image_clip_mask.h) and opens the copy beside
  // the image opened again, within its crop box.
  platform::Status ClipMask(const ImageRequest& request, const std::string& fileName);
  // Reads the alpha of row `row` of the clip-masked copy kept beside the image.
  platform::Status ReadClipAlpha(int row, std::span<std::uint8_t> alpha);
  // Reads image row `row` in the read mode's layout, and into `clipAlpha` (unless empty) the
  // clip mask's alpha of its pixels: from the scratch file when there is one, else through
  // the shared images.
  platform::Status ReadImageRow(int row, std::span<std::uint8_t> bytes, std::span<std::uint32_t> indices,
                                std::span<std::uint8_t> clipAlpha);
  void AllocateRows();
  // The buffers ConvertRgb needs; before its first call.
  void AllocateRuns();
  // What the queue says of a picture row that cannot be read, naming the file. Every path
  // that reads the picture (row by row, pre-rip, turn, clip mask) counts its rows from the
  // top of what it reads: the crop box, or the whole file for the clip-masked copy.
  std::string DamagedRow(int imageRow) const;
  // The row of the image, read (and converted) unless held already; null when it cannot
  // be read.
  const SourceRow* FetchRow(int imageRow);
  // Writes `count` object pixels from tile row `tileRow`, tile column `tileColumn` on.
  void ReadSegment(int tileRow, int tileColumn, int count, std::uint8_t* output, std::uint8_t* maskOutput);
  void ConvertRgb(const std::uint8_t* pixels, std::size_t pixelBytes, const int* columns, int count,
                  std::uint8_t* output);
  // The pixels of a patterned multi-channel image, and of a separation, at the image
  // columns already chosen; the pattern starts at the segment's first pixel.
  void ConvertLayers(const SourceRow& row, int tileRow, int count, std::uint8_t* output);
  void Separate(const SourceRow& row, int tileRow, int count, std::uint8_t* output);

  ComposerCalibration* calibration_;
  int bytesPerPixel_;
  bool preview_;
  ComposerProgress progress_;
  std::string path_;
  int colourway_ = -1;  // the image's colourway, -1 for its own colours
  int selectedLayer_ = 0;
  int colourFlags_ = 0;
  bool renameSource_ = false;

  std::shared_ptr<composer::SharedImage> image_;
  // The clip-masked copy's file, and the scratch file the image's rows are read from in
  // place of the image (pre-ripped or turned); null when none.
  std::unique_ptr<composer::ImageTempFile> maskedCopy_;
  std::unique_ptr<composer::ImageTempFile> rowsFile_;
  // A clip-masked image: the masked copy whose alpha is its mask; null when none. Once the
  // image is turned, the scratch file holds the mask's alpha after each pixel's bytes
  // (clipInRows_), and clipRow_ holds a row as stored there; before, it holds a row of the
  // copy.
  std::shared_ptr<composer::SharedImage> clipImage_;
  bool clipInRows_ = false;
  std::vector<std::uint8_t> clipRow_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  ReadMode mode_ = ReadMode::kRgb;
  int sourceBytes_ = 3;     // bytes of a pixel as read (indices: 4)
  int imageChannels_ = 0;   // design channels of a channel row
  bool channelMode_ = false;  // the calibration takes the design channels as its inks
  bool labTable_ = false;     // packed Lab through the calibration's lookup table

  composer::ByteTable tone_ = composer::IdentityTable();
  composer::LevelRemap remap_;
  std::vector<std::uint8_t> colourTable_;  // bytesPerPixel_ bytes per palette entry
  std::vector<std::uint8_t> entryAlpha_;   // the alpha of each colour of a pre-ripped RGBA image
  std::size_t tableEntries_ = 0;
  std::unique_ptr<composer::ImageColourTransform> transform_;
  bool directIcc_ = false;  // rows go through the transform before they are sampled
  std::unique_ptr<composer::ImagePattern> pattern_;  // null: not patterned
  // What a separation prints: the colour index of a palette image, or the design channel
  // of a multi-channel image, and the map of its values onto the pattern's levels.
  struct Separation {
    int index = 0;
    composer::ByteTable levels = composer::IdentityTable();
  };
  std::optional<Separation> separation_;

  int tileWidth_ = 1;
  int tileHeight_ = 1;
  std::int64_t dropX_ = 0;  // tw - sx with a brick shift, else 0
  std::int64_t dropY_ = 0;  // th - sy with a half-drop shift, else 0
  int offsetX_ = 0;
  int offsetY_ = 0;
  double xScale_ = 1;  // image pixels per object pixel
  double yScale_ = 1;
  // The colours come from a colour table, whose columns step in fixed point.
  bool fixedPointColumns_ = false;

  std::vector<SourceRow> rows_;
  std::uint64_t useCounter_ = 0;
  std::vector<int> columns_;             // the image columns a segment samples
  std::vector<std::uint8_t> line_;       // the object line, w pixels
  std::vector<std::uint8_t> mask_;       // w bytes, RGBA rows and a clip mask's copy only
  // The object line holds what these produced; see GetLine.
  struct LineKey {
    std::int64_t row = -1;
    std::int64_t band = 0;
    int first = -1;
    int last = -1;
    bool operator==(const LineKey&) const = default;
  };
  LineKey lineKey_;
  int lineFirst_ = 0;  // the first column of the last GetLine
  std::string lineFailure_;  // why a row of the line could not be read; empty when all were
  bool reportedReadFailure_ = false;
  // Runs of one colour of an RGB segment, converted together (see ConvertRgb): their
  // colour after the tone curve, their ink values and their length in pixels. A bounded
  // number, so that a very wide object keeps no more than a fixed amount for them.
  static constexpr std::size_t kRunsPerCall = 1024;
  std::vector<std::uint8_t> runRgb_;
  std::vector<std::uint8_t> runInks_;
  std::vector<int> runLengths_;
};
