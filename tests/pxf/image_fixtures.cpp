#include "tests/pxf/image_fixtures.h"

#include <png.h>
#include <stdio.h>  // before jpeglib.h
#include <zlib.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/byte_order.h"

namespace pxf_test {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("fixture: ") + what);
}

// One stored row of a TIFF plane (or of all samples when interleaved), `bits` a sample.
std::vector<std::uint8_t> tiffRow(const TiffSpec& spec, int y, int firstSample, int sampleCount, int x0, int count) {
  // The row size rounds the bit count up to whole bytes: five 4-bit samples are 20 bits, so 3
  // bytes. The zero fill lets sub-byte samples be ORed in.
  std::vector<std::uint8_t> row((static_cast<std::size_t>(count) * sampleCount * spec.bits + 7) / 8, 0);
  for (int i = 0; i < count; ++i) {
    const int x = x0 + i;
    for (int s = 0; s < sampleCount; ++s) {
      const std::size_t index = static_cast<std::size_t>(i) * sampleCount + s;
      // Positions past the image edge, as in edge tiles, get 0.
      std::uint16_t value = x < spec.width && y < spec.height ? sampleAt(x, y, firstSample + s, spec.bits) : 0;
      if (spec.bits == 16) {
        // 16-bit samples are copied in host byte order, which is the order libtiff's write calls
        // take their buffers in.
        std::memcpy(row.data() + 2 * index, &value, 2);
      } else if (spec.bits == 8) {
        row[index] = static_cast<std::uint8_t>(value);
      } else {
        // Sub-byte samples are packed from the top bit down. A 4-bit sample at index 1 starts at
        // bit 4, so its shift is 0 and it fills the low nibble.
        const std::size_t bit = index * spec.bits;
        row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - spec.bits - bit % 8));
      }
    }
  }
  return row;
}

}  // namespace

std::uint16_t sampleAt(int x, int y, int s, int bits) {
  // Trace for x = 1, y = 2, s = 0: base is 37 + 22 + 0 + 5 = 64. At 8 bits the sample is 64; at 4
  // bits, 64 & 15 is 0. At 16 bits it is 64 × 257 + 97 + 26 = 16571, and larger values wrap modulo
  // 65536.
  const int base = x * 37 + y * 11 + s * 53 + 5;
  if (bits == 16) return static_cast<std::uint16_t>(base * 257 + x * 97 + y * 13);
  return static_cast<std::uint16_t>(base & ((1 << bits) - 1));
}

void writeTiff(const std::filesystem::path& path, const TiffSpec& spec) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  check(tiff != nullptr, "TIFFOpen");
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, spec.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, spec.bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spec.photometric);
  TIFFSetField(t, TIFFTAG_COMPRESSION, spec.compression);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, spec.planar);
  // Tiles are used when tileWidth is positive; otherwise the image is written as strips of
  // rowsPerStrip rows.
  if (spec.tileWidth > 0) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, spec.tileWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, spec.tileHeight);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
  }
  if (!spec.extraSamples.empty())
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(spec.extraSamples.size()), spec.extraSamples.data());
  if (!spec.colourMap.empty()) {
    // The colour map is stored as three equal thirds, red, green and blue, with n entries each.
    const std::size_t n = spec.colourMap.size() / 3;
    TIFFSetField(t, TIFFTAG_COLORMAP, spec.colourMap.data(), spec.colourMap.data() + n, spec.colourMap.data() + 2 * n);
  }
  // InkSet is written only for a separated image.
  if (spec.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, spec.inkSet);
  if (!spec.inkNames.empty()) {
    // A failure to set InkNames throws.
    check(TIFFSetField(t, TIFFTAG_INKNAMES, static_cast<std::uint16_t>(spec.inkNames.size()), spec.inkNames.c_str()),
          "InkNames");
  }
  if (spec.xResolution > 0.0f) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, spec.xResolution);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, spec.yResolution);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, spec.resolutionUnit);
  }
  if (!spec.icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(spec.icc.size()), spec.icc.data());
  // Orientation is written only when it is not the default top-left.
  if (spec.orientation != ORIENTATION_TOPLEFT) TIFFSetField(t, TIFFTAG_ORIENTATION, spec.orientation);
  if (spec.compression == COMPRESSION_JPEG) {
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, 100);
    // For YCbCr, subsampling 1,1 keeps full chroma, and JPEGCOLORMODE_RGB has libtiff take RGB
    // rows and convert them itself.
    if (spec.photometric == PHOTOMETRIC_YCBCR) {
      TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
  }

  // With separate planes, each sample is written as its own plane and the plane index is the
  // sample number. With contiguous samples, one plane holds all of them interleaved.
  const bool separate = spec.planar == PLANARCONFIG_SEPARATE;
  const int planes = separate ? spec.samples : 1;
  const int samplesInPlane = separate ? 1 : spec.samples;
  for (int plane = 0; plane < planes; ++plane) {
    if (spec.tileWidth > 0) {
      // Tiles step across the image; edge tiles are written full size, and tiffRow fills their
      // outside area with zeros.
      for (int top = 0; top < spec.height; top += spec.tileHeight) {
        for (int left = 0; left < spec.width; left += spec.tileWidth) {
          std::vector<std::uint8_t> tile;
          for (int r = 0; r < spec.tileHeight; ++r) {
            std::vector<std::uint8_t> row = tiffRow(spec, top + r, plane, samplesInPlane, left, spec.tileWidth);
            tile.insert(tile.end(), row.begin(), row.end());
          }
          check(TIFFWriteTile(t, tile.data(), left, top, 0, static_cast<std::uint16_t>(plane)) >= 0, "TIFFWriteTile");
        }
      }
    } else {
      for (int y = 0; y < spec.height; ++y) {
        std::vector<std::uint8_t> row = tiffRow(spec, y, plane, samplesInPlane, 0, spec.width);
        check(TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(plane)) >= 0, "TIFFWriteScanline");
      }
    }
  }
}

void writePng(const std::filesystem::path& path, const PngSpec& spec) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "wb"), &fclose);
  check(file != nullptr, "fopen");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  check(png && info, "png_create_write_struct");
  // libpng reports an error by jumping back here. The write struct is destroyed and the error is
  // thrown, and the file handle closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("fixture: libpng");
  }
  png_init_io(png, file.get());
  png_set_check_for_invalid_index(png, 0);  // palette fixtures use indexes past the palette on purpose
  // Sets the size of the buffer libpng fills with compressed data before writing it out as an IDAT
  // chunk.
  if (spec.idatBytes > 0) png_set_compression_buffer_size(png, static_cast<std::size_t>(spec.idatBytes));
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const auto& entry : spec.palette) palette.push_back({entry[0], entry[1], entry[2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!spec.paletteAlpha.empty())
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
  if (!spec.icc.empty())
    png_set_iCCP(png, info, "fixture", PNG_COMPRESSION_TYPE_BASE, spec.icc.data(), static_cast<png_uint_32>(spec.icc.size()));
  // The same density is used on both axes, in pixels per metre.
  if (spec.pixelsPerMetre > 0) png_set_pHYs(png, info, spec.pixelsPerMetre, spec.pixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);

  // Grey and palette images have one channel.
  const int channels = spec.colourType == PNG_COLOR_TYPE_RGB         ? 3
                       : spec.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : spec.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
  // Adam7 needs seven passes and a plain image one. Every row is handed over on each pass, and
  // libpng takes each pass's pixels from it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < spec.height; ++y) {
      std::vector<std::uint8_t> row((static_cast<std::size_t>(spec.width) * channels * spec.bitDepth + 7) / 8, 0);
      for (int x = 0; x < spec.width; ++x) {
        for (int s = 0; s < channels; ++s) {
          const std::size_t index = static_cast<std::size_t>(x) * channels + s;
          const std::uint16_t value = sampleAt(x, y, s, spec.bitDepth);
          // PNG stores 16-bit samples big-endian, so the high byte is written first, unlike
          // tiffRow's host order.
          if (spec.bitDepth == 16) {
            row[2 * index] = static_cast<std::uint8_t>(value >> 8);
            row[2 * index + 1] = static_cast<std::uint8_t>(value);
          } else if (spec.bitDepth == 8) {
            row[index] = static_cast<std::uint8_t>(value);
          } else {
            const std::size_t bit = index * spec.bitDepth;
            // Sub-byte samples are packed from the top bit down, as in tiffRow.
            row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - spec.bitDepth - bit % 8));
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

std::uint8_t blockColour(int x, int y, int component) {
  // The colour is constant within each 8×8 block, matching JPEG's coding blocks. Trace: x = 9, y =
  // 3, component 1 gives 60 + 0 + 70 + 20 = 150.
  return static_cast<std::uint8_t>(((x / 8) * 60 + (y / 8) * 90 + component * 70 + 20) % 256);
}

void writeJpeg(const std::filesystem::path& path, const JpegSpec& spec) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "wb"), &fclose);
  check(file != nullptr, "fopen");
  jpeg_compress_struct encoder{};
  jpeg_error_mgr errors{};
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  jpeg_stdio_dest(&encoder, file.get());
  encoder.image_width = spec.width;
  encoder.image_height = spec.height;
  encoder.input_components = spec.components;
  // One component is grey, three are RGB, and any other count is taken as CMYK.
  encoder.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 3 ? JCS_RGB : JCS_CMYK;
  // jpeg_set_defaults chooses its settings from in_color_space, so the colour space is set first.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, 100, TRUE);
  // Sampling factors of 1 for every component mean no chroma subsampling.
  for (int c = 0; c < encoder.num_components; ++c) {
    encoder.comp_info[c].h_samp_factor = 1;
    encoder.comp_info[c].v_samp_factor = 1;
  }
  if (spec.dotsPerInch > 0) {
    // A density unit of 1 means dots per inch.
    encoder.density_unit = 1;
    encoder.X_density = static_cast<UINT16>(spec.dotsPerInch);
    encoder.Y_density = static_cast<UINT16>(spec.dotsPerInch);
  }
  jpeg_start_compress(&encoder, TRUE);
  // libjpeg takes the ICC profile only after jpeg_start_compress and before the first scanline.
  if (!spec.icc.empty()) jpeg_write_icc_profile(&encoder, spec.icc.data(), static_cast<unsigned>(spec.icc.size()));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(spec.width) * spec.components);
  for (int y = 0; y < spec.height; ++y) {
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < spec.components; ++c) {
        std::uint8_t value = blockColour(x, y, c);
        // libjpeg marks CMYK files as Adobe's, whose inks are stored inverted.
        row[static_cast<std::size_t>(x) * spec.components + c] = spec.components == 4 ? 255 - value : value;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&encoder, rows, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
}

// Returns only the head of a little-endian, uncompressed 8-bit greyscale TIFF; the pixel data
// would start where the vector ends. Trace: height 10 with 4 rows a strip gives 3 strips and data
// at 280, with offsets 280, 280 + 4w and 280 + 8w and sizes 4w, 4w and 2w.
std::vector<std::uint8_t> minimalGreyTiffHead(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip) {
  const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  // The directory, then (for several strips) the strip offsets and sizes, then the data.
  const std::uint32_t arrays = 256;
  // A single strip keeps its offset and byte count in the directory entries, so no arrays are
  // needed and the data starts at 256.
  const std::uint32_t data = strips == 1 ? arrays : arrays + 8 * strips;
  std::vector<std::uint8_t> head(data, 0);
  // Past offset 256, the arrays hold first the strip offsets and then the strip byte counts, each
  // 4 bytes.
  for (std::uint32_t i = 0; i < strips && strips > 1; ++i) {
    const std::uint32_t rows = std::min(rowsPerStrip, height - i * rowsPerStrip);
    platform::storeLE<std::uint32_t>(head, arrays + 4 * i, data + i * rowsPerStrip * width);
    platform::storeLE<std::uint32_t>(head, arrays + 4 * strips + 4 * i, rows * width);
  }
  struct Entry {
    std::uint16_t tag, type;  // type 3 SHORT, 4 LONG
    std::uint32_t count, value;
  };
  const bool inline1 = strips == 1;
  // The standard TIFF tags are width, height, 8 bits, no compression, black-is-zero, strip
  // offsets, 1 sample, rows per strip, and strip byte counts.
  const Entry entries[] = {{256, 4, 1, width},
                           {257, 4, 1, height},
                           {258, 3, 1, 8},
                           {259, 3, 1, 1},
                           {262, 3, 1, 1},
                           {273, 4, strips, inline1 ? data : arrays},
                           {277, 3, 1, 1},
                           {278, 4, 1, rowsPerStrip},
                           {279, 4, strips, inline1 ? width * height : arrays + 4 * strips}};
  // Byte-order mark, 42, and the directory at offset 8. Its nine 12-byte entries end at 118, and
  // the next-directory offset after them stays zero.
  head[0] = 'I';
  head[1] = 'I';
  platform::storeLE<std::uint16_t>(head, 2, 42);
  platform::storeLE<std::uint32_t>(head, 4, 8);
  platform::storeLE<std::uint16_t>(head, 8, static_cast<std::uint16_t>(std::size(entries)));
  std::size_t at = 10;
  for (const Entry& e : entries) {
    platform::storeLE(head, at, e.tag);
    platform::storeLE(head, at + 2, e.type);
    platform::storeLE(head, at + 4, e.count);
    if (e.type == 3) {
      // A SHORT value sits in the first two bytes of the value field.
      platform::storeLE<std::uint16_t>(head, at + 8, static_cast<std::uint16_t>(e.value));
    } else {
      platform::storeLE(head, at + 8, e.value);
    }
    at += 12;
  }
  return head;
}

// The size fields sit just after the 8-byte signature, the chunk length and "IHDR", so the first
// chunk must be IHDR. The CRC covers the chunk type and 13 data bytes, 17 bytes from offset 12,
// and is stored at 29.
void patchPngSize(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height) {
  platform::storeBE<std::uint32_t>(bytes, 16, width);
  platform::storeBE<std::uint32_t>(bytes, 20, height);
  const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));  // chunk type and data
  platform::storeBE<std::uint32_t>(bytes, 29, crc);
}

std::vector<std::uint8_t> fakeIccProfile(std::size_t size) {
  // A header that libpng's profile checks accept; the body is a counting pattern.
  std::vector<std::uint8_t> profile(size);
  for (std::size_t i = 0; i < size; ++i) profile[i] = static_cast<std::uint8_t>(i * 7 + 3);
  auto put32 = [&profile](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  auto putText = [&profile](std::size_t at, const char* text) { std::memcpy(profile.data() + at, text, 4); };
  // The 128-byte header and the tag count are cleared first, and fields are then written
  // big-endian into them.
  std::fill(profile.begin(), profile.begin() + 132, 0);
  put32(0, static_cast<std::uint32_t>(size));
  // Version, device class, RGB data, XYZ connection space and the acsp signature; offsets 68 to 79
  // hold the illuminant.
  put32(8, 0x02100000);
  putText(12, "mntr");
  putText(16, "RGB ");
  putText(20, "XYZ ");
  putText(36, "acsp");
  put32(68, 0x0000F6D6);  // D50
  put32(72, 0x00010000);
  put32(76, 0x0000D32D);
  put32(128, 0);  // no tags
  return profile;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  // Reads the whole file; a file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Replaces any earlier contents of the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pxf_test
