/*
 * Streams an RGBA image into a TIFF file through calls that must come in order: create opens the
 * file, writeHeader hands the descriptor to libtiff and sets the tags, writeRow appends scanlines
 * from row 0 upward, and finish flushes and closes. fd_ belongs to the writer only until
 * writeHeader succeeds; after that tiff_ holds it, so fd_ becomes -1 and neither finish nor the
 * destructor closes it a second time. failed_ marks a failed tag or scanline write, so later rows
 * are refused and finish reports the failure.
 */
#include "platform/pxf/tiff_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/pxf/pxf.h"

namespace platform::pxf {
namespace {

// Pixel bytes above this switch the file to BigTIFF: 2 << 30 is 2 GiB, half of what classic TIFF's
// 32-bit offsets can address, which leaves headroom for strip tables and compressed data.
constexpr std::uint64_t kClassicTiffLimit = std::uint64_t{2} << 30;
// Target size of one strip, 65536 bytes; the number of rows per strip is derived from it in
// writeHeader.
constexpr std::uint64_t kStripBytes = 64 << 10;

}  // namespace

Result<std::unique_ptr<TiffWriter>> TiffWriter::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Error{"cannot create " + path + ": " + std::strerror(errno)};
  return std::unique_ptr<TiffWriter>(new TiffWriter(path, fd));
}

TiffWriter::~TiffWriter() {
  tiff_.reset();
  if (fd_ >= 0) ::close(fd_);
}

Status TiffWriter::writeHeader(const PxfImageInfo& info) {
  if (tiff_ || fd_ < 0) return Error{"the TIFF header of " + path_ + " is written already"};
  if (info.width < 1 || info.height < 1 || info.width > kPxfMaxDimension || info.height > kPxfMaxDimension)
    return Error{"image size " + std::to_string(info.width) + " x " + std::to_string(info.height) + " is outside 1.." +
                 std::to_string(kPxfMaxDimension)};
  // Widened to 64 bits before multiplying, so width times height times 4 cannot overflow even at
  // kPxfMaxDimension in both directions.
  const std::uint64_t rowBytes = std::uint64_t{static_cast<std::uint32_t>(info.width)} * 4;
  // For example, 30000 x 20000 pixels give 2400000000 bytes, more than 2147483648, so the file
  // opens with "w8".
  const bool big = rowBytes * static_cast<std::uint32_t>(info.height) > kClassicTiffLimit;
  // Cleared so that reason reports only an error number set by this open, not one left by an
  // earlier call.
  errno = 0;
  tiff_ = openTiffFdQuietly(fd_, path_, big ? "w8" : "w", messages_);
  if (!tiff_) return Error{"cannot write " + path_ + ": " + reason(errno)};
  fd_ = -1;  // closed with the TIFF from now on

  TIFF* tiff = tiff_.get();
  const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
  // For example, width 1000 gives rows of 4000 bytes and 65536 / 4000 = 16 rows a strip; width
  // 20000 gives 80000-byte rows, the quotient is 0, and max raises it to 1.
  const auto stripRows = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kStripBytes / rowBytes));
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(info.width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(info.height)) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, alpha) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, stripRows);
  // A zero or negative resolution in either direction leaves all three resolution tags out.
  if (ok && info.xResolution > 0.0 && info.yResolution > 0.0) {
    // Pixels per millimetre to pixels per centimetre.
    ok = TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
         TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(info.xResolution * 10.0)) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(info.yResolution * 10.0));
  }
  if (ok && !info.iccProfile.empty())
    ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(info.iccProfile.size()),
                      info.iccProfile.data());
  // failed_ makes every later writeRow refuse and finish report an error.
  if (!ok) {
    failed_ = true;
    return Error{"cannot write the TIFF header of " + path_ + ": " + reason(0)};
  }
  width_ = info.width;
  height_ = info.height;
  // writeRow copies exactly this many bytes, so a longer span is accepted and its surplus ignored.
  row_.resize(rowBytes);
  return {};
}

Status TiffWriter::writeRow(int row, std::span<const std::uint8_t> rgba) {
  if (!tiff_ || failed_) return Error{"the TIFF header of " + path_ + " is not written"};
  if (row != nextRow_) return Error{"row " + std::to_string(row) + " written where row " + std::to_string(nextRow_) +
                                    " comes next"};
  // Only reached with row equal to nextRow_, so this refuses rows once all height_ of them are
  // written.
  if (row >= height_) return Error{"row " + std::to_string(row) + " is outside the image"};
  if (rgba.size() < row_.size()) return Error{"the row holds fewer than " + std::to_string(width_) + " pixels"};
  std::copy_n(rgba.begin(), row_.size(), row_.begin());
  errno = 0;
  if (TIFFWriteScanline(tiff_.get(), row_.data(), static_cast<std::uint32_t>(row), 0) < 0) {
    failed_ = true;
    return Error{"cannot write row " + std::to_string(row) + " of " + path_ + ": " + reason(errno)};
  }
  ++nextRow_;
  return {};
}

Status TiffWriter::finish() {
  // Without a header the raw descriptor is still the writer's own and is closed here, leaving the
  // file empty.
  if (!tiff_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return Error{"nothing was written to " + path_};
  }
  errno = 0;
  const bool flushed = TIFFFlush(tiff_.get()) != 0;
  // Saved before tiff_.reset(), whose cleanup may overwrite errno.
  const int flushError = errno;
  tiff_.reset();
  // A failed flush reports its own errno; if the flush succeeded but an earlier write failed, only
  // libtiff's message is given.
  if (!flushed || failed_) return Error{"cannot complete " + path_ + ": " + reason(flushed ? 0 : flushError)};
  // Checked after the file is closed, so a short file stays on disk with this error.
  if (nextRow_ < height_)
    return Error{path_ + " holds only " + std::to_string(nextRow_) + " of its " + std::to_string(height_) + " rows"};
  return {};
}

std::string TiffWriter::reason(int systemError) const {
  std::string_view text = messages_.lastError;
  // A message of the form "<path>: <text>" is cut to "<text>", since the error built around it
  // already names the file.
  if (text.starts_with(path_) && text.substr(path_.size()).starts_with(": ")) text.remove_prefix(path_.size() + 2);
  std::string why(text);
  if (systemError != 0) why += (why.empty() ? "" : ": ") + std::string(std::strerror(systemError));
  return why.empty() ? "libtiff gave no reason" : why;
}

}  // namespace platform::pxf
