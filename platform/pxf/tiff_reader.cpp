// TIFF decoder: grey, RGB, palette, CMYK, CIELab and multi-channel images of 1 to 16
// bits a sample, in strips or tiles, uncompressed or compressed with LZW, Deflate,
// PackBits, JPEG (YCbCr turned into RGB by libjpeg) or CCITT fax coding. CIELab pixels
// are delivered as sRGB (lab_to_rgb.h). The rows come as stored; openTiffSource turns
// them as the Orientation tag says (oriented_source.h).
//
// libtiff decodes a compressed strip only forwards from its first row, so rows are read
// in one of three ways:
// - uncompressed strips: straight from the file, any row in any order (libtiff holds the
//   strip of the last row read; see readScanline for what a failed read leaves there);
// - compressed strips up to kHeldBlockCap, and tiles: a block of rows (one strip, or one band
//   of tiles across the image) is decoded whole and kept, so rows are read in any order
//   and a block is decoded again only when a row outside it is asked for; of a block
//   damaged inside, the rows above the damage read and the rest fail;
// - larger compressed strips (a whole picture in one strip): row after row, starting the
//   strip again for a row above the last one read. Such images carry the cannot-seek
//   flag. Their planes must be interleaved: one decoder cannot follow several planes.
//
// A file cut short is refused when it opens: every strip and tile must lie in the file,
// and an uncompressed one must hold all its rows. Otherwise the rows above the cut would
// print as a page that ended normally, and the job fail only after them.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/pxf/image_reasons.h"
#include "platform/pxf/image_source.h"
#include "platform/pxf/lab_to_rgb.h"
#include "platform/pxf/oriented_source.h"
#include "platform/pxf/printable_size.h"
#include "platform/pxf/pxf.h"
#include "platform/pxf/tiff_library.h"

namespace platform::pxf {
namespace {

constexpr std::array<std::uint16_t, 10> kReadableCompressions = {
    COMPRESSION_NONE,      COMPRESSION_LZW,       COMPRESSION_ADOBE_DEFLATE, COMPRESSION_DEFLATE,
    COMPRESSION_PACKBITS,  COMPRESSION_JPEG,      COMPRESSION_CCITTRLE,      COMPRESSION_CCITTRLEW,
    COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4,
};
constexpr const char* kReadableCompressionNames = "none, LZW, Deflate, PackBits, JPEG and CCITT fax";

enum class RowAccess { Scanlines, Blocks, Sequential };

const char* const kCmykNames[] = {"Cyan", "Magenta", "Yellow", "Black"};

class TiffSource final : public ImageSource {
 public:
  static Result<std::unique_ptr<TiffSource>> open(const std::string& path);
  Status readRow(int row, std::span<std::uint8_t> samples) override;
  // The Orientation tag: how the stored rows lie on the picture (1 when absent).
  int orientation() const { return orientation_; }

 private:
  Status describe(const std::string& path, std::uint64_t fileSize);
  Status describeChannels(std::uint16_t photometric, int baseSamples);
  Status readColourMap();
  Status chooseRowAccess(std::uint16_t compression);
  Status checkBlocksInFile(std::uint64_t fileSize, std::uint16_t compression) const;
  Status fetchRawRow(int row);
  Status readScanline(int row, int plane);
  void fetchBlock(int block);
  template <typename Decode>
  std::uint32_t decodeWholeRows(std::uint32_t rows, std::uint32_t streamRows, std::uint8_t* buffer,
                                std::size_t rowBytes, Decode decode);
  void finishFailedRow(std::uint8_t* row, std::size_t bytes) const;
  Status readForwardTo(int row);
  void unpack(std::span<std::uint8_t> samples) const;
  unsigned storedSample(int x, int sample) const;
  void labToRgb(std::span<std::uint8_t> samples);
  Error failure(const std::string& what) const;

  TiffMessages messages_;  // outlives tiff_
  TiffPtr tiff_;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 8;
  int planes_ = 1;          // 1 for interleaved samples, else one plane a sample
  int samplesInPlane_ = 1;  // samples a pixel in one plane
  bool minIsWhite_ = false;
  std::uint16_t predictor_ = PREDICTOR_NONE;
  bool byteSwapped_ = false;  // 16-bit samples stored in the other byte order
  int orientation_ = ORIENTATION_TOPLEFT;
  std::size_t planeRowBytes_ = 0;
  std::vector<std::uint8_t> raw_;  // one row as stored, plane after plane

  RowAccess access_ = RowAccess::Scanlines;
  bool tiled_ = false;
  std::uint32_t blockRows_ = 0;  // rows a strip or a tile holds
  std::uint32_t tileWidth_ = 0;
  std::size_t tileRowBytes_ = 0;
  std::vector<std::uint8_t> tile_;
  std::vector<std::uint8_t> block_;  // blockRows_ rows of every plane
  int blockIndex_ = -1;
  // The rows at the top of the held block that decoded whole, and why the next one did not.
  std::uint32_t blockWholeRows_ = 0;
  std::string blockFailure_;
  int nextRow_ = 0;  // sequential access: the row the strip decoder gives next
  // Scanline access: the strip libtiff holds from the last row read well, and whether a
  // failed read has since overwritten its buffer.
  std::uint32_t heldStrip_ = 0;
  bool heldStripSpoilt_ = false;

  // CIELab images: the converter, and one row of L, a, b and of its RGB.
  std::optional<LabToRgb> lab_;
  std::vector<double> labRow_;
  std::vector<std::uint8_t> rgbRow_;
};

Error TiffSource::failure(const std::string& what) const {
  if (messages_.lastError.empty()) return Error{what};
  return Error{what + " (" + messages_.lastError + ")"};
}

Result<std::unique_ptr<TiffSource>> TiffSource::open(const std::string& path) {
  std::unique_ptr<TiffSource> source(new TiffSource());
  Result<UniqueFd> opened = openImageFile(path);
  if (!opened) return Error{opened.error()};
  struct stat status {};
  if (::fstat(opened->get(), &status) != 0) return Error{path + ": " + std::strerror(errno)};
  source->tiff_ = openTiffFdQuietly(opened->get(), path, "rm", source->messages_);
  if (!source->tiff_) return source->failure(path + ": not a TIFF file libtiff can read");
  opened->release();  // closed with the TIFF from now on
  if (Status described = source->describe(path, static_cast<std::uint64_t>(status.st_size)); !described)
    return Error{described.error()};
  return source;
}

Status TiffSource::describe(const std::string& path, std::uint64_t fileSize) {
  TIFF* tiff = tiff_.get();
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
    return failure(path + ": the TIFF file gives no image size");
  // Before anything that its width makes large (a tile, a strip) is judged: such a design is
  // refused for what it is.
  if (Status printable = checkPrintableWidth(width); !printable) return Error{path + ": " + printable.error()};
  if (width == 0 || height == 0 || width > kPxfMaxDimension || height > kPxfMaxDimension)
    return Error{path + ": image size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is outside 1.." + std::to_string(kPxfMaxDimension)};
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);

  std::uint16_t samples = 1, bits = 1, sampleFormat = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE, photometric = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
    return Error{path + ": the TIFF file gives no colour model"};

  TIFFGetField(tiff, TIFFTAG_PREDICTOR, &predictor_);
  byteSwapped_ = TIFFIsByteSwapped(tiff) != 0;
  if (std::find(kReadableCompressions.begin(), kReadableCompressions.end(), compression) ==
      kReadableCompressions.end())
    return Error{path + ": TIFF compression " + std::to_string(compression) + " is not read (only " +
                 kReadableCompressionNames + ")"};
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
    // libjpeg turns the YCbCr into full-size RGB rows; the planes must be interleaved.
    if (planar != PLANARCONFIG_CONTIG) return Error{path + ": JPEG YCbCr TIFF files in separate planes are not read"};
    if (!TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) return failure(path + ": damaged JPEG TIFF file");
    photometric = PHOTOMETRIC_RGB;
  }
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  orientation_ = orientation;
  if (sampleFormat != SAMPLEFORMAT_UINT) return Error{path + ": only unsigned integer TIFF samples are read"};
  if (samples < 1 || samples > kPxfMaxChannels)
    return Error{path + ": " + std::to_string(samples) + " samples a pixel is outside 1.." +
                 std::to_string(kPxfMaxChannels)};
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    return Error{path + ": " + std::to_string(bits) + " bits a sample are not read"};
  if (bits < 8 && samples != 1) return Error{path + ": samples below 8 bits are read only for one sample a pixel"};
  bits_ = bits;
  planes_ = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  samplesInPlane_ = planar == PLANARCONFIG_SEPARATE ? 1 : samples;
  minIsWhite_ = photometric == PHOTOMETRIC_MINISWHITE;
  planeRowBytes_ = (static_cast<std::size_t>(width_) * samplesInPlane_ * bits_ + 7) / 8;

  info.formatName = std::string(kTiffFormatName);
  info.width = width_;
  info.height = height_;
  layout.samplesPerPixel = samples;

  int baseSamples = 0;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
      baseSamples = 1;
      break;
    case PHOTOMETRIC_RGB:
      baseSamples = 3;
      break;
    case PHOTOMETRIC_CIELAB:
      baseSamples = 3;
      if (bits_ != 8 && bits_ != 16) return Error{path + ": CIELab TIFF files are read with 8 or 16 bits a sample"};
      break;
    case PHOTOMETRIC_SEPARATED:
      baseSamples = 1;  // at least one ink; the inks are counted with the extra samples
      break;
    default:
      return Error{path + ": TIFF colour model " + std::to_string(photometric) + " is not read"};
  }
  if (baseSamples < 1 || samples < baseSamples)
    return Error{path + ": too few samples a pixel for the TIFF colour model"};
  if (photometric == PHOTOMETRIC_PALETTE) {
    if (samples != 1 || bits_ > 8) return Error{path + ": palette images are read with one sample of up to 8 bits"};
    if (Status palette = readColourMap(); !palette) return Error{path + ": " + palette.error()};
  } else if (photometric == PHOTOMETRIC_CIELAB) {
    // Delivered as RGB samples: the image is RGB for everything after the decoder.
    if (Status channels = describeChannels(PHOTOMETRIC_RGB, baseSamples); !channels)
      return Error{path + ": " + channels.error()};
    if (layout.premultiplied) return Error{path + ": CIELab TIFF files with premultiplied alpha are not read"};
    Result<LabToRgb> converter = LabToRgb::create();
    if (!converter) return Error{path + ": " + converter.error()};
    lab_.emplace(std::move(converter.value()));
    labRow_.resize(static_cast<std::size_t>(width_) * 3);
    rgbRow_.resize(static_cast<std::size_t>(width_) * 3);
  } else if (Status channels = describeChannels(photometric, baseSamples); !channels) {
    return Error{path + ": " + channels.error()};
  }

  float xResolution = 0.0f, yResolution = 0.0f;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xResolution);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yResolution);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  setResolution(info, xResolution, yResolution, unit == RESUNIT_INCH ? 25.4 : unit == RESUNIT_CENTIMETER ? 10.0 : 0.0);

  std::uint32_t iccSize = 0;
  const std::uint8_t* icc = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize > 0)
    info.iccProfile.assign(icc, icc + iccSize);

  if (Status access = chooseRowAccess(compression); !access) return Error{path + ": " + access.error()};
  if (Status whole = checkBlocksInFile(fileSize, compression); !whole) return Error{path + ": " + whole.error()};
  info.cannotSeek = access_ == RowAccess::Sequential;
  return {};
}

// Grey, RGB and CMYK images. Every sample of a separated image but the alpha is an ink;
// samples beyond a grey or RGB picture's own that are not alpha are spot channels laid
// over it.
Status TiffSource::describeChannels(std::uint16_t photometric, int baseSamples) {
  TIFF* tiff = tiff_.get();
  const int samples = layout.samplesPerPixel;
  std::uint16_t reportedCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &reportedCount, &extraTypes);
  // The file's ExtraSamples describe its last samples. When the file declares fewer
  // extra samples than it has beyond the colour model, libtiff appends unspecified
  // entries after the declared ones, which would shift a declared alpha forwards; the
  // declared entries are then those up to the last one that is not unspecified.
  int declared = extraTypes ? std::min<int>(reportedCount, samples) : 0;
  if (messages_.extraSamplesPadded) {
    while (declared > 0 && extraTypes[declared - 1] == EXTRASAMPLE_UNSPECIFIED) --declared;
  }

  // The first extra sample marked as alpha is the alpha; an RGB image with one sample
  // more and none declared is taken as RGBA, as the writers of such files meant.
  const int firstExtra = samples - declared;
  for (int i = 0; i < declared; ++i) {
    if (extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA) {
      layout.alphaSample = firstExtra + i;
      layout.premultiplied = extraTypes[i] == EXTRASAMPLE_ASSOCALPHA;
      break;
    }
  }
  if (photometric == PHOTOMETRIC_RGB && samples == 4 && declared == 0) layout.alphaSample = 3;
  const bool separated = photometric == PHOTOMETRIC_SEPARATED;
  if (separated) baseSamples = samples - declared;  // every sample before the extra ones is an ink
  if (baseSamples < 1) return Error{"the TIFF file declares no ink samples"};

  const int channelCount = samples - (layout.alphaSample >= 0 ? 1 : 0);
  const bool spots = channelCount > baseSamples;
  const bool alpha = layout.alphaSample >= 0;

  if (!separated && !spots) {
    layout.model = photometric == PHOTOMETRIC_RGB ? SampleModel::Rgb : SampleModel::Grey;
    info.imageType = alpha ? kPxfTypeRgba : photometric == PHOTOMETRIC_RGB ? kPxfTypeRgb : kPxfTypeGrey;
    return {};
  }

  std::uint16_t inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
  const bool cmyk = separated && inkSet == INKSET_CMYK && baseSamples >= 4;

  // Names: the InkNames tag names the inks in order, or only the spot channels when it
  // holds exactly as many names; the process inks are otherwise named after them, other
  // inks stay unnamed.
  std::vector<std::string> inkNames;
  std::uint16_t inkCount = 0;
  const char* names = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_NUMBEROFINKS, &inkCount) && TIFFGetField(tiff, TIFFTAG_INKNAMES, &names) && names) {
    // libtiff has checked that the tag holds inkCount zero-terminated names.
    for (int i = 0; i < inkCount; ++i) {
      inkNames.emplace_back(names);
      names += inkNames.back().size() + 1;
    }
  }
  // A grey or RGB picture stays one, with its spot channels as inks over it; every sample
  // of a separated image is an ink.
  const int colourSamples = separated ? 0 : baseSamples;
  const int inkTotal = channelCount - colourSamples;
  const int spotCount = channelCount - std::min(channelCount, baseSamples);
  std::vector<std::string> channelNames(static_cast<std::size_t>(inkTotal));
  if (cmyk)
    for (int c = 0; c < 4; ++c) channelNames[static_cast<std::size_t>(c)] = kCmykNames[c];
  const int namedFrom = spotCount > 0 && static_cast<int>(inkNames.size()) == spotCount ? inkTotal - spotCount : 0;
  for (std::size_t i = 0; i < inkNames.size() && namedFrom + static_cast<int>(i) < inkTotal; ++i)
    channelNames[namedFrom + i] = inkNames[i];

  std::vector<PxfChannel> inks;
  for (std::string& name : channelNames) inks.push_back(makeInkChannel(std::move(name)));
  assignInkChannels(info, layout, std::move(inks), colourSamples);
  if (separated) {
    layout.model = SampleModel::Subtractive;
    info.imageType = cmyk && channelCount == 4 ? kPxfTypeInks : kPxfTypeMultiChannel;
  } else {
    layout.model = photometric == PHOTOMETRIC_RGB ? SampleModel::Rgb : SampleModel::Grey;
    info.imageType = alpha ? kPxfTypeRgba : photometric == PHOTOMETRIC_RGB ? kPxfTypeRgb : kPxfTypeGrey;
  }
  return {};
}

Status TiffSource::readColourMap() {
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!TIFFGetField(tiff_.get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
    return Error{"the palette image has no colour map"};
  const int entries = 1 << bits_;
  // Some old writers stored 8-bit values in the 16-bit colour map.
  bool eightBit = true;
  for (int i = 0; i < entries; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
  auto component = [eightBit](std::uint16_t value) {
    return eightBit ? static_cast<std::uint8_t>(value) : reduce16(value);
  };
  for (int i = 0; i < entries; ++i) info.palette.push_back({255, component(red[i]), component(green[i]), component(blue[i])});
  info.entryCount = entries;
  info.imageType = kPxfTypeIndexed;
  layout.model = SampleModel::Palette;
  layout.paletteSize = entries;
  layout.palette = info.palette;
  layout.palette.resize(256, PxfPaletteEntry{255, 0, 0, 0});
  return {};
}

Status TiffSource::chooseRowAccess(std::uint16_t compression) {
  TIFF* tiff = tiff_.get();
  tiled_ = TIFFIsTiled(tiff) != 0;
  std::uint64_t blockBytes = 0;
  if (tiled_) {
    std::uint32_t tileHeight = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth_) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight) ||
        tileWidth_ == 0 || tileHeight == 0 || tileWidth_ > kPxfMaxDimension || tileHeight > kPxfMaxDimension)
      return Error{"the TIFF tiles have no valid size"};
    const std::uint64_t tileRowBits = std::uint64_t{tileWidth_} * samplesInPlane_ * bits_;
    if (tileRowBits % 8 != 0) return Error{"the TIFF tile rows do not end on a byte"};
    tileRowBytes_ = tileRowBits / 8;
    const std::uint64_t tileBytes = tileRowBytes_ * tileHeight;
    if (static_cast<std::uint64_t>(TIFFTileSize64(tiff)) != tileBytes)
      return failure("the TIFF tiles are not stored sample by sample");
    blockRows_ = tileHeight;
    blockBytes = std::uint64_t{blockRows_} * planeRowBytes_ * planes_;
    if (tileBytes > kHeldBlockCap || blockBytes > kHeldBlockCap) return Error{"the TIFF tiles are too large to read"};
    tile_.resize(tileBytes);
    access_ = RowAccess::Blocks;
  } else {
    if (static_cast<std::uint64_t>(TIFFScanlineSize64(tiff)) != planeRowBytes_)
      return failure("the TIFF rows are not stored sample by sample");
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    blockRows_ = std::clamp<std::uint32_t>(rowsPerStrip, 1, static_cast<std::uint32_t>(height_));
    blockBytes = std::uint64_t{blockRows_} * planeRowBytes_ * planes_;
    if (compression == COMPRESSION_NONE) {
      access_ = RowAccess::Scanlines;
    } else if (blockBytes <= kHeldBlockCap) {
      access_ = RowAccess::Blocks;
    } else if (planes_ == 1) {
      access_ = RowAccess::Sequential;
    } else {
      return Error{"compressed TIFF strips this large are read only with interleaved samples"};
    }
  }
  if (access_ == RowAccess::Blocks) block_.resize(blockBytes);
  raw_.resize(planeRowBytes_ * planes_);
  return {};
}

// Every strip and tile must lie in the file, and an uncompressed one must hold all its
// rows. Only the directory's offsets and byte counts are read, however large the image.
Status TiffSource::checkBlocksInFile(std::uint64_t fileSize, std::uint16_t compression) const {
  TIFF* tiff = tiff_.get();
  const std::uint32_t blocks = tiled_ ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  const std::uint32_t stripsInPlane = blocks / static_cast<std::uint32_t>(planes_);
  for (std::uint32_t block = 0; block < blocks; ++block) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, block);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, block);
    if (offset > fileSize || bytes > fileSize - offset) return Error{std::string(kTiffCutShortReason)};
    if (compression != COMPRESSION_NONE) continue;
    std::uint64_t stored = std::uint64_t{tileRowBytes_} * blockRows_;
    if (!tiled_) {
      const std::uint64_t top = std::uint64_t{block % stripsInPlane} * blockRows_;
      stored = std::min<std::uint64_t>(blockRows_, static_cast<std::uint64_t>(height_) - top) * planeRowBytes_;
    }
    if (bytes < stored) return Error{std::string(kTiffCutShortReason)};
  }
  return {};
}

// How many of a strip's or tile's first `rows` rows decode whole, `decode(n)` decoding its
// first n rows. libtiff decodes a strip or tile from its start only as far as the buffer it
// is given, so the rows above damage decode whenever a buffer of just them is asked for.
// The buffer is left as the last decode left it.
template <typename Decode>
std::uint32_t rowsDecodedWhole(std::uint32_t rows, Decode decode) {
  if (decode(rows)) return rows;
  std::uint32_t whole = 0, failed = rows;
  while (failed - whole > 1) {
    const std::uint32_t middle = whole + (failed - whole) / 2;
    if (decode(middle)) {
      whole = middle;
    } else {
      failed = middle;
    }
  }
  return whole;
}

// Decodes the first `rows` rows of a strip or tile whose data holds `streamRows` rows into
// `buffer` (`rowBytes` a row) through `decode`, as rowsDecodedWhole does, and gives how many
// of them decoded whole; the buffer is left holding those.
//
// zlib, asked for n rows, decodes the code after them before it finds its output full, so
// the read of a Deflate strip damaged right below row n - 1 fails though every byte of that
// row came out. The row counts as whole when two reads into buffers filled differently agree
// on all its bytes. libtiff applies the byte order and the predictor only to a read that
// succeeds; for that row they are applied here. The data's last row is not taken this way:
// what the decoder checks after it, the data's check sum, covers every row.
template <typename Decode>
std::uint32_t TiffSource::decodeWholeRows(std::uint32_t rows, std::uint32_t streamRows, std::uint8_t* buffer,
                                          std::size_t rowBytes, Decode decode) {
  std::uint32_t whole = rowsDecodedWhole(rows, decode);
  const bool finishable = predictor_ == PREDICTOR_NONE || predictor_ == PREDICTOR_HORIZONTAL;
  std::vector<std::uint8_t> nextRow;
  if (whole < rows && whole + 1 < streamRows && finishable) {
    std::uint8_t* next = buffer + std::size_t{whole} * rowBytes;
    auto decodeOnto = [&](std::uint8_t fill) {
      std::fill(buffer, next + rowBytes, fill);
      decode(whole + 1);
      return std::vector<std::uint8_t>(next, next + rowBytes);
    };
    nextRow = decodeOnto(0x00);
    if (nextRow != decodeOnto(0xFF)) nextRow.clear();
  }
  if (whole > 0) decode(whole);
  if (!nextRow.empty()) {
    std::uint8_t* next = buffer + std::size_t{whole} * rowBytes;
    std::memcpy(next, nextRow.data(), rowBytes);
    finishFailedRow(next, rowBytes);
    ++whole;
  }
  return whole;
}

// What libtiff does to a row after decoding it: 16-bit samples into the host's byte order,
// then the horizontal predictor's differences summed, sample by sample of a pixel.
void TiffSource::finishFailedRow(std::uint8_t* row, std::size_t bytes) const {
  const std::size_t stride = static_cast<std::size_t>(samplesInPlane_);
  const bool differences = predictor_ == PREDICTOR_HORIZONTAL;
  if (bits_ == 16) {
    for (std::size_t i = 0; i < bytes / 2; ++i) {
      std::uint16_t value;
      std::memcpy(&value, row + 2 * i, 2);
      if (byteSwapped_) value = static_cast<std::uint16_t>(value << 8 | value >> 8);
      if (differences && i >= stride) {
        std::uint16_t left;
        std::memcpy(&left, row + 2 * (i - stride), 2);
        value = static_cast<std::uint16_t>(value + left);
      }
      std::memcpy(row + 2 * i, &value, 2);
    }
  } else if (differences) {
    for (std::size_t i = stride; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - stride]);
  }
}

// Decodes block `block` (a strip of every plane, or a band of tiles) into block_. Of a block
// damaged inside, the rows above the first row that any plane or tile fails to decode are
// kept, and the rows from it down fail with its reason.
void TiffSource::fetchBlock(int block) {
  TIFF* tiff = tiff_.get();
  const std::uint32_t top = static_cast<std::uint32_t>(block) * blockRows_;
  const std::uint32_t rows = std::min<std::uint32_t>(blockRows_, static_cast<std::uint32_t>(height_) - top);
  // libtiff may report a damaged strip or tile as read in full when its decoder wrote only
  // a part: the rest reads as zeros every time, never as what the previous block left.
  std::fill(block_.begin(), block_.end(), std::uint8_t{0});
  std::uint32_t whole = rows;
  std::string reason;
  auto keep = [&](std::uint32_t decoded) {
    if (decoded >= whole) return;
    whole = decoded;
    reason = messages_.lastError;
  };
  for (int plane = 0; plane < planes_ && whole > 0; ++plane) {
    const auto sample = static_cast<std::uint16_t>(plane);
    std::uint8_t* planeRows = block_.data() + static_cast<std::size_t>(plane) * blockRows_ * planeRowBytes_;
    if (!tiled_) {
      const std::uint32_t strip = TIFFComputeStrip(tiff, top, sample);
      keep(decodeWholeRows(whole, rows, planeRows, planeRowBytes_, [&](std::uint32_t n) {
        const auto want = static_cast<tmsize_t>(std::uint64_t{n} * planeRowBytes_);
        return TIFFReadEncodedStrip(tiff, strip, planeRows, want) == want;
      }));
      continue;
    }
    for (std::uint32_t left = 0; left < static_cast<std::uint32_t>(width_) && whole > 0; left += tileWidth_) {
      const std::uint32_t tile = TIFFComputeTile(tiff, left, top, 0, sample);
      std::fill(tile_.begin(), tile_.end(), std::uint8_t{0});
      // The whole tile first: its rows below the image's edge are decoded too, as by any
      // reader, and only a tile that fails is decoded again a part at a time.
      if (TIFFReadEncodedTile(tiff, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0) {
        keep(decodeWholeRows(whole, blockRows_, tile_.data(), tileRowBytes_, [&](std::uint32_t n) {
          const auto want = static_cast<tmsize_t>(std::uint64_t{n} * tileRowBytes_);
          return TIFFReadEncodedTile(tiff, tile, tile_.data(), want) == want;
        }));
      }
      // The tile's columns within the row, cut at the image's right edge.
      const std::size_t offset = static_cast<std::size_t>(left) / tileWidth_ * tileRowBytes_;
      const std::size_t bytes = std::min(tileRowBytes_, planeRowBytes_ - offset);
      for (std::uint32_t r = 0; r < whole; ++r)
        std::memcpy(planeRows + r * planeRowBytes_ + offset, tile_.data() + r * tileRowBytes_, bytes);
    }
  }
  blockIndex_ = block;
  blockWholeRows_ = whole;
  blockFailure_.clear();
  if (whole < rows) {
    const std::string what = "cannot read TIFF row " + std::to_string(top + whole);
    blockFailure_ = reason.empty() ? what : what + " (" + reason + ")";
  }
}

// Sequential access: decodes rows into raw_ from where the strip decoder stands (or from
// the top of the row's strip) up to `row`.
Status TiffSource::readForwardTo(int row) {
  const int stripTop = row / static_cast<int>(blockRows_) * static_cast<int>(blockRows_);
  int from = nextRow_ > stripTop && nextRow_ <= row ? nextRow_ : stripTop;
  nextRow_ = 0;
  for (; from <= row; ++from) {
    if (TIFFReadScanline(tiff_.get(), raw_.data(), static_cast<std::uint32_t>(from), 0) < 0)
      return failure("cannot read TIFF row " + std::to_string(from));
  }
  nextRow_ = row + 1;
  return {};
}

// Scanline access: one plane of `row` into raw_. A strip libtiff fails to read has
// already been read, in part, into the buffer of the strip it held, while libtiff still
// takes that buffer for the held strip: its rows would read as the failed strip's bytes.
// Before a row of the held strip is read again, libtiff's strip state is dropped by
// reading the directory again, so the strip comes from the file. Rows of other strips
// fetch their strip from the file anyway, so a run of failing rows costs no such reset.
Status TiffSource::readScanline(int row, int plane) {
  TIFF* tiff = tiff_.get();
  const std::uint32_t strip = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(row), static_cast<std::uint16_t>(plane));
  if (heldStripSpoilt_ && strip == heldStrip_) {
    if (!TIFFSetDirectory(tiff, TIFFCurrentDirectory(tiff)))
      return failure("cannot read TIFF row " + std::to_string(row));
    heldStripSpoilt_ = false;
  }
  if (TIFFReadScanline(tiff, raw_.data() + plane * planeRowBytes_, static_cast<std::uint32_t>(row),
                       static_cast<std::uint16_t>(plane)) < 0) {
    heldStripSpoilt_ = true;
    return failure("cannot read TIFF row " + std::to_string(row));
  }
  heldStrip_ = strip;
  heldStripSpoilt_ = false;
  return {};
}

Status TiffSource::fetchRawRow(int row) {
  switch (access_) {
    case RowAccess::Sequential:
      return readForwardTo(row);
    case RowAccess::Scanlines:
      for (int plane = 0; plane < planes_; ++plane) {
        if (Status read = readScanline(row, plane); !read) return read;
      }
      return {};
    case RowAccess::Blocks:
      break;
  }
  const int block = row / static_cast<int>(blockRows_);
  if (block != blockIndex_) fetchBlock(block);
  const std::size_t inBlock = static_cast<std::size_t>(row) % blockRows_;
  if (inBlock >= blockWholeRows_) return Error{blockFailure_};
  for (int plane = 0; plane < planes_; ++plane)
    std::memcpy(raw_.data() + plane * planeRowBytes_,
                block_.data() + (static_cast<std::size_t>(plane) * blockRows_ + inBlock) * planeRowBytes_,
                planeRowBytes_);
  return {};
}

// Stored samples (planes, 1 to 16 bits) to interleaved 8-bit samples.
void TiffSource::unpack(std::span<std::uint8_t> samples) const {
  const int stride = layout.samplesPerPixel;
  for (int plane = 0; plane < planes_; ++plane) {
    const std::uint8_t* from = raw_.data() + plane * planeRowBytes_;
    std::uint8_t* to = samples.data() + plane;  // plane p holds sample p when planes are separate
    const std::size_t count = static_cast<std::size_t>(width_) * samplesInPlane_;
    const int step = planes_ > 1 ? stride : 1;
    if (bits_ == 8) {
      if (step == 1) {
        std::memcpy(to, from, count);
      } else {
        for (std::size_t i = 0; i < count; ++i) to[i * step] = from[i];
      }
    } else if (bits_ == 16) {
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t value;
        std::memcpy(&value, from + 2 * i, 2);  // libtiff has put it in host order
        to[i * step] = reduce16(value);
      }
    } else {
      // One sample a pixel, packed from the high bit; grey levels are stretched to 0..255,
      // palette indexes kept.
      const int maxValue = (1 << bits_) - 1;
      const bool stretch = layout.model != SampleModel::Palette;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = i * bits_;
        int value = (from[bit / 8] >> (8 - bits_ - static_cast<int>(bit % 8))) & maxValue;
        to[i] = static_cast<std::uint8_t>(stretch ? value * 255 / maxValue : value);
      }
    }
  }
  if (minIsWhite_) {
    for (int x = 0; x < width_; ++x) samples[static_cast<std::size_t>(x) * stride] ^= 0xFF;
  }
}

// Sample `sample` of pixel x of raw_, as stored (8 or 16 bits).
unsigned TiffSource::storedSample(int x, int sample) const {
  const bool separate = planes_ > 1;
  const std::uint8_t* plane = raw_.data() + (separate ? static_cast<std::size_t>(sample) * planeRowBytes_ : 0);
  const std::size_t index = separate ? static_cast<std::size_t>(x) : static_cast<std::size_t>(x) * samplesInPlane_ + sample;
  if (bits_ == 8) return plane[index];
  std::uint16_t value;
  std::memcpy(&value, plane + 2 * index, 2);  // libtiff has put it in host order
  return value;
}

// Replaces the first three samples of every pixel by the RGB of the stored CIELab: L
// unsigned over 0..100, a and b signed, in 1/256 steps with 16 bits.
void TiffSource::labToRgb(std::span<std::uint8_t> samples) {
  const double lScale = 100.0 / (bits_ == 8 ? 255.0 : 65535.0);
  auto signedAxis = [this](unsigned value) {
    return bits_ == 8 ? static_cast<double>(static_cast<std::int8_t>(value))
                      : static_cast<std::int16_t>(value) / 256.0;
  };
  for (int x = 0; x < width_; ++x) {
    double* lab = labRow_.data() + static_cast<std::size_t>(x) * 3;
    lab[0] = storedSample(x, 0) * lScale;
    lab[1] = signedAxis(storedSample(x, 1));
    lab[2] = signedAxis(storedSample(x, 2));
  }
  lab_->convert(labRow_, rgbRow_);
  const std::size_t stride = static_cast<std::size_t>(layout.samplesPerPixel);
  for (std::size_t x = 0; x < static_cast<std::size_t>(width_); ++x)
    std::memcpy(samples.data() + x * stride, rgbRow_.data() + x * 3, 3);
}

Status TiffSource::readRow(int row, std::span<std::uint8_t> samples) {
  if (row < 0 || row >= height_) return Error{"row " + std::to_string(row) + " is outside the image"};
  messages_.lastError.clear();
  if (Status fetched = fetchRawRow(row); !fetched) return fetched;
  unpack(samples);
  if (lab_) labToRgb(samples);
  return {};
}

}  // namespace

Result<std::unique_ptr<ImageSource>> openTiffSource(const std::string& path) {
  Result<std::unique_ptr<TiffSource>> stored = TiffSource::open(path);
  if (!stored) return Error{stored.error()};
  const int orientation = (*stored)->orientation();
  return orientSource(std::move(stored.value()), orientation, path);
}

}  // namespace platform::pxf
