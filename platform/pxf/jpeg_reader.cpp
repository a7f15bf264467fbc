// JPEG decoder: grey, RGB (YCbCr) and CMYK (YCCK) images with their ICC profile. Rows
// stream from the top through libjpeg's scanline reader; a row above the last one read
// opens the file again. Once a row has failed, it and every row below it fail at once with
// the same reason (FailedRows). Progressive files are decoded by libjpeg into its
// coefficient memory first; that memory is capped, so a huge progressive file is refused,
// not swapped.
//
// libjpeg ends on errors by calling error_exit, which by default exits the process; here
// it longjmps back into the small function that made the failing call. Those functions
// hold no C++ object across the jump. Warnings are not printed; a premature end of the
// data, which libjpeg only warns about and pads, fails the rows from there on.

#include <stdio.h>  // before jpeglib.h, which needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pxf/image_source.h"
#include "platform/pxf/pxf.h"

namespace platform::pxf {
namespace {

constexpr long kDecoderMemoryCap = 512L << 20;

// libjpeg hands back a pointer to `manager`, the first member, so the struct must keep
// a standard layout.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
  bool dataEnded;
};

void exitByJump(j_common_ptr common) {
  auto* errors = reinterpret_cast<JpegErrors*>(common->err);
  (*common->err->format_message)(common, errors->text);
  std::longjmp(errors->jump, 1);
}

void noteWarning(j_common_ptr common, int level) {
  if (level >= 0) return;  // trace messages
  auto* errors = reinterpret_cast<JpegErrors*>(common->err);
  // The file ended, or a marker stands where image data should: libjpeg invents the
  // rest of the image.
  if (common->err->msg_code == JWRN_JPEG_EOF || common->err->msg_code == JWRN_HIT_MARKER) errors->dataEnded = true;
  ++common->err->num_warnings;
}

void printNothing(j_common_ptr) {}

class JpegSource final : public ImageSource {
 public:
  explicit JpegSource(std::string path) : path_(std::move(path)) {}
  ~JpegSource() override { finish(); }
  JpegSource(const JpegSource&) = delete;
  JpegSource& operator=(const JpegSource&) = delete;

  static Result<std::unique_ptr<ImageSource>> open(const std::string& path);
  Status readRow(int row, std::span<std::uint8_t> samples) override;

 private:
  Status start();
  Status startDecoding();
  void finish();
  void describe();
  bool readHeaderProtected();
  bool startDecodingProtected();
  bool readRowProtected(std::uint8_t* into);
  Error failure(const std::string& what) const;

  std::string path_;
  std::FILE* file_ = nullptr;
  jpeg_decompress_struct decoder_{};
  bool created_ = false;
  JpegErrors errors_{};
  std::uint8_t* icc_ = nullptr;  // from the header, freed after describe()
  unsigned int iccSize_ = 0;
  bool decoding_ = false;  // jpeg_start_decompress has run
  int nextRow_ = 0;        // next row the decoder gives; -1 after a failure
  FailedRows failed_;
  int width_ = 0;
  int height_ = 0;
  int components_ = 0;
  bool invertedInks_ = false;
};

Error JpegSource::failure(const std::string& what) const {
  return Error{errors_.text[0] ? what + " (" + errors_.text + ")" : what};
}

void JpegSource::finish() {
  if (created_) jpeg_destroy_decompress(&decoder_);
  created_ = false;
  decoding_ = false;
  std::free(icc_);
  icc_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool JpegSource::readHeaderProtected() {
  if (setjmp(errors_.jump)) return false;
  created_ = true;  // destroying a half-created decoder is safe
  jpeg_create_decompress(&decoder_);
  decoder_.mem->max_memory_to_use = kDecoderMemoryCap;
  jpeg_stdio_src(&decoder_, file_);
  jpeg_save_markers(&decoder_, JPEG_APP0 + 2, 0xFFFF);  // ICC profile chunks
  jpeg_read_header(&decoder_, TRUE);
  switch (decoder_.jpeg_color_space) {
    case JCS_GRAYSCALE:
      decoder_.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      decoder_.out_color_space = JCS_CMYK;
      break;
    default:
      decoder_.out_color_space = JCS_RGB;
      break;
  }
  jpeg_read_icc_profile(&decoder_, &icc_, &iccSize_);
  return true;
}

bool JpegSource::startDecodingProtected() {
  if (setjmp(errors_.jump)) return false;
  jpeg_start_decompress(&decoder_);
  return true;
}

bool JpegSource::readRowProtected(std::uint8_t* into) {
  if (setjmp(errors_.jump)) return false;
  JSAMPROW rows[1] = {into};
  return jpeg_read_scanlines(&decoder_, rows, 1) == 1;
}

// Opens the file and reads the header.
Status JpegSource::start() {
  finish();
  nextRow_ = -1;
  errors_ = JpegErrors{};
  decoder_ = jpeg_decompress_struct{};
  decoder_.err = jpeg_std_error(&errors_.manager);
  errors_.manager.error_exit = &exitByJump;
  errors_.manager.emit_message = &noteWarning;
  errors_.manager.output_message = &printNothing;
  Result<std::FILE*> opened = openImageStream(path_);
  if (!opened) return Error{opened.error()};
  file_ = *opened;
  if (!readHeaderProtected()) return failure(path_ + ": damaged JPEG header");
  if (decoder_.jpeg_color_space == JCS_UNKNOWN) return Error{path_ + ": JPEG colour space not read"};

  const JDIMENSION width = decoder_.image_width;
  const JDIMENSION height = decoder_.image_height;
  if (width == 0 || height == 0 || width > kPxfMaxDimension || height > kPxfMaxDimension)
    return Error{path_ + ": JPEG image size out of range"};
  const int components = decoder_.out_color_space == JCS_GRAYSCALE ? 1 : decoder_.out_color_space == JCS_CMYK ? 4 : 3;
  // The callers' rows are sized for the width and samples a pixel found first.
  if (width_ != 0 &&
      (static_cast<int>(width) != width_ || static_cast<int>(height) != height_ || components != components_))
    return Error{path_ + ": the JPEG file changed while it was read"};
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  components_ = components;
  // Adobe's CMYK JPEG files hold the inks inverted (0 = full ink).
  invertedInks_ = decoder_.out_color_space == JCS_CMYK && decoder_.saw_Adobe_marker;
  nextRow_ = 0;
  return {};
}

Status JpegSource::startDecoding() {
  if (!startDecodingProtected()) return failure(path_ + ": cannot decode the JPEG data");
  if (static_cast<int>(decoder_.output_width) != width_ || decoder_.output_components != components_)
    return Error{path_ + ": unexpected JPEG output size"};
  decoding_ = true;
  return {};
}

void JpegSource::describe() {
  info.formatName = std::string(kJpegFormatName);
  info.width = width_;
  info.height = height_;
  info.cannotSeek = true;
  layout.samplesPerPixel = components_;
  if (components_ == 1) {
    info.imageType = kPxfTypeGrey;
    layout.model = SampleModel::Grey;
  } else if (components_ == 3) {
    info.imageType = kPxfTypeRgb;
    layout.model = SampleModel::Rgb;
  } else {
    info.imageType = kPxfTypeInks;
    layout.model = SampleModel::Subtractive;
    std::vector<PxfChannel> inks;
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black"}) inks.push_back(makeInkChannel(name));
    assignInkChannels(info, layout, std::move(inks), 0);
  }
  if (icc_ && iccSize_ > 0) info.iccProfile.assign(icc_, icc_ + iccSize_);
  std::free(icc_);
  icc_ = nullptr;
  if (decoder_.saw_JFIF_marker && (decoder_.density_unit == 1 || decoder_.density_unit == 2))
    setResolution(info, decoder_.X_density, decoder_.Y_density, decoder_.density_unit == 1 ? 25.4 : 10.0);
}

Result<std::unique_ptr<ImageSource>> JpegSource::open(const std::string& path) {
  std::unique_ptr<JpegSource> source(new JpegSource(path));
  if (Status started = source->start(); !started) return Error{started.error()};
  source->describe();
  return std::unique_ptr<ImageSource>(std::move(source));
}

Status JpegSource::readRow(int row, std::span<std::uint8_t> samples) {
  if (row < 0 || row >= height_) return Error{"row " + std::to_string(row) + " is outside the image"};
  if (failed_.covers(row)) return failed_.error();
  if (nextRow_ < 0 || row < nextRow_) {
    if (Status started = start(); !started) return started;
  }
  if (!decoding_) {
    if (Status started = startDecoding(); !started) {
      failed_.remember(0, Error{started.error()});  // no row decodes without it
      finish();
      nextRow_ = -1;
      return started;
    }
  }
  // Rows before the one asked for are decoded into the caller's row and dropped.
  while (nextRow_ <= row) {
    if (!readRowProtected(samples.data()) || errors_.dataEnded) {
      Error error = errors_.dataEnded ? Error{path_ + ": the JPEG data ends before row " + std::to_string(nextRow_)}
                                      : failure(path_ + ": cannot read JPEG row " + std::to_string(nextRow_));
      failed_.remember(nextRow_, error);
      finish();
      nextRow_ = -1;
      return error;
    }
    ++nextRow_;
  }
  if (invertedInks_) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * components_; ++i) samples[i] ^= 0xFF;
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<ImageSource>> openJpegSource(const std::string& path) { return JpegSource::open(path); }

}  // namespace platform::pxf
