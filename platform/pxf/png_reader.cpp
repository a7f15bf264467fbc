// PNG decoder: grey, RGB, palette (with its transparency) and their alpha forms, 1 to 16
// bits a sample. Rows of plain files stream from the top through libpng's row reader; a
// row above the last one read opens the file again. Once a row has failed, it and every
// row below it fail at once with the same reason (FailedRows). The rows of an interlaced
// file exist only once every pass over the whole image has been decoded: such an image is
// decoded whole at its first row and held, within the layer's limit for held blocks, and
// then reads in any order; a larger one is refused. A row libpng fails only for damage
// below it is read on its own (png_chunks.h), so the row named is the first one damaged.
//
// A file cut short is refused when it opens: its chunks are walked, a read of each one's
// head, and each must end within the file, up to the end chunk. Otherwise the rows above
// the cut would print as a page that ended normally, and the job fail only after them.
//
// libpng reports errors by longjmp from its error callback. Every call that can fail runs
// inside a small function that sets the jump point and holds no C++ object across it.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pxf/image_source.h"
#include "platform/pxf/png_chunks.h"
#include "platform/pxf/pxf.h"

namespace platform::pxf {
namespace {

// Largest ancillary chunk (the ICC profile) libpng may decompress.
constexpr png_alloc_size_t kChunkCap = png_alloc_size_t{64} << 20;

class PngSource final : public ImageSource {
 public:
  explicit PngSource(std::string path) : path_(std::move(path)) {}
  ~PngSource() override { finish(); }
  PngSource(const PngSource&) = delete;
  PngSource& operator=(const PngSource&) = delete;

  static Result<std::unique_ptr<ImageSource>> open(const std::string& path);
  Status readRow(int row, std::span<std::uint8_t> samples) override;

 private:
  Status start();
  void finish();
  void describe();
  bool readHeaderProtected();
  bool readRowProtected(std::uint8_t* into);
  bool readImageProtected(png_bytepp rows);
  bool readRowAboveDamage(int row);
  static void readFromMemory(png_structp png, png_bytep into, std::size_t bytes);
  Status decodeWholeImage();
  Error failure(const std::string& what) const;
  static void onError(png_structp png, png_const_charp message);
  static void onWarning(png_structp, png_const_charp) {}

  std::string path_;
  std::FILE* file_ = nullptr;
  png_structp png_ = nullptr;
  png_infop pngInfo_ = nullptr;
  char errorText_[256] = {};  // filled by onError, which must not allocate
  int nextRow_ = 0;           // next row the decoder gives; -1 after a failure
  FailedRows failed_;
  int fileColourType_ = 0;
  int interlace_ = PNG_INTERLACE_NONE;
  int width_ = 0;
  int height_ = 0;
  int bytesPerSample_ = 1;
  std::vector<std::uint8_t> raw_;     // plain files: the row decoded last
  std::vector<std::uint8_t> whole_;   // interlaced files: every row, once decoded
};

void PngSource::onError(png_structp png, png_const_charp message) {
  auto* self = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(self->errorText_, sizeof self->errorText_, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

Error PngSource::failure(const std::string& what) const {
  return Error{errorText_[0] ? what + " (" + errorText_ + ")" : what};
}

void PngSource::finish() {
  if (png_) png_destroy_read_struct(&png_, pngInfo_ ? &pngInfo_ : nullptr, nullptr);
  png_ = nullptr;
  pngInfo_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool PngSource::readHeaderProtected() {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_set_user_limits(png_, kPxfMaxDimension, kPxfMaxDimension);
  png_set_chunk_malloc_max(png_, kChunkCap);
  png_read_info(png_, pngInfo_);
  fileColourType_ = png_get_color_type(png_, pngInfo_);
  interlace_ = png_get_interlace_type(png_, pngInfo_);
  if (interlace_ != PNG_INTERLACE_NONE) png_set_interlace_handling(png_);
  // Palette indexes one byte each; grey levels below 8 bits stretched to 0..255; a
  // single transparent colour becomes an alpha sample. 16-bit samples stay as they are.
  if (fileColourType_ == PNG_COLOR_TYPE_PALETTE) {
    png_set_packing(png_);
  } else {
    if (png_get_bit_depth(png_, pngInfo_) < 8) png_set_expand_gray_1_2_4_to_8(png_);
    if (png_get_valid(png_, pngInfo_, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png_);
  }
  png_read_update_info(png_, pngInfo_);
  return true;
}

bool PngSource::readRowProtected(std::uint8_t* into) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_row(png_, into, nullptr);
  return true;
}

bool PngSource::readImageProtected(png_bytepp rows) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_image(png_, rows);
  return true;
}

// Decodes row `row`, which libpng failed to read, into raw_ when all of its data is there
// and libpng failed only on the damage below it (png_chunks.h); the file's last row is
// left failing, as the data's check sum after it covers every row. Reads through the open
// file; afterwards the decoder is closed.
bool PngSource::readRowAboveDamage(int row) {
  if (row + 1 >= height_ || !file_) return false;
  const int fd = fileno(file_);
  const std::optional<std::vector<std::uint8_t>> unfiltered = unfilteredPngRow(fd, row);
  if (!unfiltered) return false;
  std::vector<std::uint8_t> oneRow = oneRowPngFile(fd, *unfiltered);
  finish();
  if (oneRow.empty()) return false;
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngSource::onError, &PngSource::onWarning);
  if (png_) pngInfo_ = png_create_info_struct(png_);
  if (!png_ || !pngInfo_) return false;
  std::span<const std::uint8_t> unread(oneRow);
  png_set_read_fn(png_, &unread, &PngSource::readFromMemory);
  const bool read = readHeaderProtected() && png_get_rowbytes(png_, pngInfo_) == raw_.size() &&
                    readRowProtected(raw_.data());
  finish();
  return read;
}

void PngSource::readFromMemory(png_structp png, png_bytep into, std::size_t bytes) {
  auto* unread = static_cast<std::span<const std::uint8_t>*>(png_get_io_ptr(png));
  if (unread->size() < bytes) png_error(png, "the row's data ends early");
  std::memcpy(into, unread->data(), bytes);
  *unread = unread->subspan(bytes);
}

// Interlaced files: every pass into whole_; the decoder is closed afterwards.
Status PngSource::decodeWholeImage() {
  if (nextRow_ != 0) {
    if (Status started = start(); !started) return started;
  }
  const std::size_t rowBytes = raw_.size();
  std::vector<std::uint8_t> image(rowBytes * static_cast<std::size_t>(height_));
  std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.data() + y * rowBytes;
  if (!readImageProtected(rows.data())) {
    Error error = failure(path_ + ": cannot read the interlaced PNG image");
    finish();
    nextRow_ = -1;
    failed_.remember(0, error);
    return error;
  }
  finish();
  nextRow_ = -1;
  whole_ = std::move(image);
  return {};
}

// Opens the file and reads up to the first row.
Status PngSource::start() {
  finish();
  nextRow_ = -1;
  errorText_[0] = '\0';
  Result<std::FILE*> opened = openImageStream(path_);
  if (!opened) return Error{opened.error()};
  file_ = *opened;
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngSource::onError, &PngSource::onWarning);
  if (png_) pngInfo_ = png_create_info_struct(png_);
  if (!png_ || !pngInfo_) return Error{path_ + ": out of memory"};
  png_init_io(png_, file_);
  if (!readHeaderProtected()) return failure(path_ + ": damaged PNG header");

  const png_uint_32 width = png_get_image_width(png_, pngInfo_);
  const png_uint_32 height = png_get_image_height(png_, pngInfo_);
  const int channels = png_get_channels(png_, pngInfo_);
  const std::size_t rowBytes = png_get_rowbytes(png_, pngInfo_);
  if (width == 0 || height == 0 || width > kPxfMaxDimension || height > kPxfMaxDimension || channels < 1 ||
      channels > 4)
    return Error{path_ + ": PNG image size or samples out of range"};
  const std::size_t samples = static_cast<std::size_t>(width) * channels;
  if (rowBytes != samples && rowBytes != 2 * samples) return Error{path_ + ": unexpected PNG row size"};
  if (interlace_ != PNG_INTERLACE_NONE && rowBytes * height > kHeldBlockCap)
    return Error{path_ + ": an interlaced PNG file is decoded whole, which is done up to " +
                 megabytesText(kHeldBlockCap) + "; this one has " + megabytesText(rowBytes * height) +
                 " (save it without interlacing)"};
  // A second start must find the image the first one described: the callers' rows are
  // sized for its width and samples a pixel.
  if (width_ != 0 && (static_cast<int>(width) != width_ || static_cast<int>(height) != height_ ||
                      channels != layout.samplesPerPixel))
    return Error{path_ + ": the PNG file changed while it was read"};
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  bytesPerSample_ = static_cast<int>(rowBytes / samples);
  layout.samplesPerPixel = channels;
  raw_.resize(rowBytes);
  nextRow_ = 0;
  return {};
}

void PngSource::describe() {
  info.formatName = std::string(kPngFormatName);
  info.width = width_;
  info.height = height_;
  // An interlaced image is held whole once decoded.
  info.cannotSeek = interlace_ == PNG_INTERLACE_NONE;

  switch (png_get_color_type(png_, pngInfo_)) {
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp colours = nullptr;
      int count = 0;
      png_get_PLTE(png_, pngInfo_, &colours, &count);
      png_bytep alpha = nullptr;
      int alphaCount = 0;
      png_get_tRNS(png_, pngInfo_, &alpha, &alphaCount, nullptr);
      for (int i = 0; i < count; ++i) {
        std::uint8_t a = alpha && i < alphaCount ? alpha[i] : 255;
        info.palette.push_back({a, colours[i].red, colours[i].green, colours[i].blue});
      }
      info.entryCount = count;
      info.imageType = kPxfTypeIndexed;
      layout.model = SampleModel::Palette;
      layout.paletteSize = count;
      layout.palette = info.palette;
      layout.palette.resize(256, PxfPaletteEntry{255, 0, 0, 0});
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
      info.imageType = kPxfTypeGrey;
      layout.model = SampleModel::Grey;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      info.imageType = kPxfTypeRgba;
      layout.model = SampleModel::Grey;
      layout.alphaSample = 1;
      break;
    case PNG_COLOR_TYPE_RGB:
      info.imageType = kPxfTypeRgb;
      layout.model = SampleModel::Rgb;
      break;
    default:  // RGB with alpha
      info.imageType = kPxfTypeRgba;
      layout.model = SampleModel::Rgb;
      layout.alphaSample = 3;
      break;
  }

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (png_get_iCCP(png_, pngInfo_, &name, &compression, &profile, &profileSize) && profile && profileSize > 0)
    info.iccProfile.assign(profile, profile + profileSize);

  png_uint_32 xPerUnit = 0, yPerUnit = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (png_get_pHYs(png_, pngInfo_, &xPerUnit, &yPerUnit, &unit) && unit == PNG_RESOLUTION_METER)
    setResolution(info, xPerUnit, yPerUnit, 1000.0);
}

Result<std::unique_ptr<ImageSource>> PngSource::open(const std::string& path) {
  Result<UniqueFd> file = openImageFile(path);
  if (!file) return Error{file.error()};
  if (Status whole = checkChunksWhole(file->get()); !whole) return Error{path + ": " + whole.error()};
  std::unique_ptr<PngSource> source(new PngSource(path));
  if (Status started = source->start(); !started) return Error{started.error()};
  source->describe();
  return std::unique_ptr<ImageSource>(std::move(source));
}

Status PngSource::readRow(int row, std::span<std::uint8_t> samples) {
  if (row < 0 || row >= height_) return Error{"row " + std::to_string(row) + " is outside the image"};
  if (failed_.covers(row)) return failed_.error();
  const std::uint8_t* decoded = raw_.data();
  if (interlace_ != PNG_INTERLACE_NONE) {
    if (whole_.empty()) {
      if (Status whole = decodeWholeImage(); !whole) return whole;
    }
    decoded = whole_.data() + static_cast<std::size_t>(row) * raw_.size();
  } else {
    if (nextRow_ < 0 || row < nextRow_) {
      if (Status started = start(); !started) return started;
    }
    // Rows before the one asked for are decoded and dropped.
    while (nextRow_ <= row) {
      if (!readRowProtected(raw_.data())) {
        const int failedRow = nextRow_;
        Error error = failure(path_ + ": cannot read PNG row " + std::to_string(failedRow));
        Error below = failure(path_ + ": cannot read PNG row " + std::to_string(failedRow + 1));
        const bool whole = readRowAboveDamage(failedRow);
        finish();
        nextRow_ = -1;
        if (!whole) {
          failed_.remember(failedRow, error);
          return error;
        }
        failed_.remember(failedRow + 1, below);
        if (failedRow < row) return below;
        break;
      }
      ++nextRow_;
    }
  }
  if (bytesPerSample_ == 1) {
    std::memcpy(samples.data(), decoded, raw_.size());
  } else {
    for (std::size_t i = 0; i < raw_.size() / 2; ++i)
      samples[i] = reduce16(static_cast<std::uint16_t>(decoded[2 * i] << 8 | decoded[2 * i + 1]));  // big-endian
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<ImageSource>> openPngSource(const std::string& path) { return PngSource::open(path); }

}  // namespace platform::pxf
