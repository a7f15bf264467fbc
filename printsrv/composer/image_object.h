#pragma once
// An image placed on the page, read row by row through the image layer (platform/pxf) and
// converted pixel by pixel into the calibration's ink values, or copied as RGB for a
// preview. This is the object in its plain form: RGB and RGBA rows (the alpha becomes the
// object's mask), the image scaled to one repeat and the repeat tiled over the object
// without brick or half-drop shifts. Rotation, clip masks, pre-rip, palettes, channels,
// patterns and ICC transforms are not read from the layout line here.
//
// Rows of all images of the process are read and converted under one mutex: a preview
// composer and the job's composer run at the same time and share the calibration.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/pxf.h"
#include "platform/result.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/layout_obj.h"

class D_LayoutObj_IMAGE final : public D_LayoutObj {
 public:
  D_LayoutObj_IMAGE(const ObjectContext& context, int left, int top, int width, int height);
  ~D_LayoutObj_IMAGE() override;

  // Colour flags of the layout line: bits 4 to 7 the conversion mode (1 through the
  // calibration's own cache).
  void SetColourFlags(int flags) { colourFlags_ = flags; }

  // Opens the image (within the crop box when one is given), reports "Loading %s" and
  // prepares its rows. Fails with "%s not found" (the file name) when there is no such
  // file, and with "%s cannot be read: " and the reason for a file that is there but
  // cannot be opened as an image (no permission, a format or kind of file the image
  // layer does not read, a damaged file); the debug log has the whole path.
  platform::Status Load(std::string_view path, int colourway, double gamma, int contrast, int brightness, int cropX,
                        int cropY, int cropWidth, int cropHeight);

  // The size of one repeat in pixels and lines (each at least 1); the image is scaled to
  // it. The brick and half-drop shifts are not applied in this form.
  void SetRepeat(int tileWidth, int tileHeight, int shiftX, int shiftY);

  const std::uint8_t* GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t> scratch) override;
  const std::uint8_t* GetMask() override;
  std::pair<int, int> RepeatSize() const override { return {tileWidth_, tileHeight_}; }

  // The bytes the object keeps for composing.
  std::size_t keptBytes() const { return line_.size() + mask_.size() + readBuffer_.size(); }

  // The tone curve of gamma, contrast (-10..10) and brightness (-10..10).
  static std::array<std::uint8_t, 256> ToneTable(double gamma, int contrast, int brightness);

 private:
  void ConvertPixels(int firstColumn, int lastColumn);

  ComposerCalibration* calibration_;
  int bytesPerPixel_;
  bool preview_;
  ComposerProgress progress_;
  int colourFlags_ = 0;

  PxfHandle image_ = nullptr;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  bool rgba_ = false;  // rows read with alpha, which becomes the mask
  int tileWidth_ = 1;
  int tileHeight_ = 1;
  double xScale_ = 1;  // image pixels per object pixel
  double yScale_ = 1;
  std::array<std::uint8_t, 256> tone_{};

  std::vector<std::uint8_t> readBuffer_;  // one image row, 3 or 4 bytes a pixel
  std::vector<std::uint8_t> line_;        // the object line, w pixels
  std::vector<std::uint8_t> mask_;        // w bytes, RGBA images only
  int rowRead_ = -1;                      // the image row in readBuffer_
  int cachedRow_ = -1;                    // the image row line_ holds for the columns below
  int cachedFirst_ = -1;
  int cachedLast_ = -1;
  int lineFirst_ = 0;  // the first column of the last GetLine
  bool reportedReadFailure_ = false;
  // The last colour converted, and its ink values.
  int lastRgb_ = -1;
  PixelValue lastInks_{};
};
