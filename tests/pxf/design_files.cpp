/*
 * Builds Photoshop byte images and separated TIFF files for the tests. psdBytes writes the header,
 * the palette section, an image-resource section assembled by appendResource, a layer section, and
 * then every plane's rows, raw or packed by packBits; putBE writes every multi-byte number
 * big-endian. writeInkTiff and writeInkTiffWithCutStrip both go through writeSeparatedTiff. It
 * sets the tags of an 8-bit contiguous multi-ink image and writes it either by scanline or, when a
 * row is to be cut, as one raw strip per row.
 */
#include "tests/pxf/design_files.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pxf_test {
namespace {

// Writes the low `bytes` bytes of value, most significant first, and drops any higher bytes:
// 0x0415 with 2 bytes gives 0x04, 0x15.
void putBE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// PackBits: runs of three or more equal bytes repeat, the rest go as literals.
std::vector<std::uint8_t> packBits(const std::vector<std::uint8_t>& row) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < row.size()) {
    // A run is capped at 128, the most one header byte can repeat.
    std::size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      // A repeat header is 1 - run as a signed byte: a run of 3 gives 0xFE and a run of 128 gives
      // 0x81. The byte itself follows once.
      out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal stops before three equal bytes, so that they go as a run, or at 128 bytes. A pair
    // of equal bytes stays in the literal. Trace: {1,2,5,5,5} gives 01 01 02, then FE 05.
    std::size_t literal = 0;
    while (i + literal < row.size() && literal < 128) {
      const std::size_t at = i + literal;
      if (at + 2 < row.size() && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
      ++literal;
    }
    out.push_back(static_cast<std::uint8_t>(literal - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(i + literal));
    i += literal;
  }
  return out;
}

// Each resource is the 8BIM signature, its id, an empty name padded to two bytes, and the data
// length. The data follows, padded to an even size, and the pad byte is not counted in the length.
void appendResource(std::vector<std::uint8_t>& out, std::uint16_t id, const std::vector<std::uint8_t>& data) {
  out.insert(out.end(), {'8', 'B', 'I', 'M'});
  putBE(out, id, 2);
  putBE(out, 0, 2);  // empty name, padded
  putBE(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> psdBytes(const PsdSpec& spec) {
  // Signature, version 1 and six reserved zero bytes. The channel count that follows is the number
  // of planes.
  std::vector<std::uint8_t> out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  putBE(out, spec.planes.size(), 2);
  putBE(out, static_cast<std::uint64_t>(spec.height), 4);
  putBE(out, static_cast<std::uint64_t>(spec.width), 4);
  putBE(out, static_cast<std::uint64_t>(spec.depth), 2);
  putBE(out, spec.mode, 2);

  // The colour-mode section is its length and then the palette bytes, so an empty palette gives a
  // length of 0.
  putBE(out, spec.palette.size(), 4);
  out.insert(out.end(), spec.palette.begin(), spec.palette.end());

  std::vector<std::uint8_t> resources;
  // Unicode names go in resource 0x0415: each is a 4-byte count of 2-byte units that includes the
  // terminator, then the units, then a 0 unit. Otherwise resource 0x03EE holds Pascal strings, a
  // length byte and then the characters.
  if (!spec.channelNames.empty()) {
    std::vector<std::uint8_t> names;
    for (const std::string& name : spec.channelNames) {
      if (spec.unicodeNames) {
        putBE(names, name.size() + 1, 4);
        for (unsigned char c : name) putBE(names, c, 2);  // the tests' names are ASCII
        putBE(names, 0, 2);
      } else {
        names.push_back(static_cast<std::uint8_t>(name.size()));
        names.insert(names.end(), name.begin(), name.end());
      }
    }
    appendResource(resources, spec.unicodeNames ? 0x0415 : 0x03EE, names);
  }
  if (!spec.display.empty()) {
    std::vector<std::uint8_t> display;
    // A version, then for each channel its colour space, four components, an opacity of 50 and its
    // kind.
    putBE(display, 1, 4);  // version
    for (const PsdDisplay& channel : spec.display) {
      putBE(display, channel.space, 2);
      for (std::uint16_t component : channel.components) putBE(display, component, 2);
      putBE(display, 50, 2);  // opacity
      display.push_back(channel.kind);
    }
    appendResource(resources, 0x0435, display);
  }
  putBE(out, resources.size(), 4);
  out.insert(out.end(), resources.begin(), resources.end());

  if (spec.layerCount == 0) {
    putBE(out, 0, 4);
  } else {
    // The section length 8 covers a layer-info length of 4, the count as signed 16 bits, and two
    // zero bytes. A count of -1 is stored as 0xFFFF.
    putBE(out, 8, 4);
    putBE(out, 4, 4);
    putBE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(spec.layerCount)), 2);
    putBE(out, 0, 2);
  }

  // Rows of every channel as stored, then raw or PackBits with the table of coded lengths.
  const int bytesPerSample = spec.depth / 8;
  std::vector<std::vector<std::uint8_t>> rows;
  for (const std::vector<std::uint16_t>& plane : spec.planes) {
    // Every plane must hold exactly width × height samples; otherwise this throws before anything
    // is written.
    if (plane.size() != static_cast<std::size_t>(spec.width * spec.height)) throw std::runtime_error("fixture: plane size");
    for (int y = 0; y < spec.height; ++y) {
      std::vector<std::uint8_t> row;
      // Depth 1 packs eight pixels a byte, first pixel in the top bit, and sets a bit for any
      // nonzero sample. A width of 5 gives one byte, and x = 0 sets 0x80.
      if (spec.depth == 1) {
        row.assign(static_cast<std::size_t>(spec.width + 7) / 8, 0);
        for (int x = 0; x < spec.width; ++x)
          if (plane[static_cast<std::size_t>(y * spec.width + x)] != 0) row[static_cast<std::size_t>(x) / 8] |= 0x80 >> (x % 8);
      }
      // Deeper samples take depth / 8 bytes each, so at depth 8 only the low byte of each sample
      // is kept.
      for (int x = 0; spec.depth > 1 && x < spec.width; ++x)
        putBE(row, plane[static_cast<std::size_t>(y * spec.width + x)], bytesPerSample);
      // Rows go plane by plane: every row of plane 0, then every row of plane 1.
      rows.push_back(spec.packBits ? packBits(row) : row);
    }
  }
  // Compression 1 is PackBits, and the 2-byte coded length of each row comes before all row data,
  // in the same order; 0 is raw.
  putBE(out, spec.packBits ? 1 : 0, 2);
  if (spec.packBits)
    for (const std::vector<std::uint8_t>& row : rows) putBE(out, row.size(), 2);
  for (const std::vector<std::uint8_t>& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

namespace {

// With `cutRow`, a strip a row, the strip of that row stored a byte short.
void writeSeparatedTiff(const std::filesystem::path& path, int width, int height, const std::vector<std::string>& inks,
                        const std::vector<std::vector<std::uint8_t>>& planes, std::optional<int> cutRow) {
  // The handle closes the file on every exit, including a throw.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  if (!tiff) throw std::runtime_error("fixture: TIFFOpen");
  TIFF* t = tiff.get();
  const auto samples = static_cast<std::uint16_t>(inks.size());
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK);
  std::string names;
  // Each ink name is ended by a NUL, and the count passed includes every terminator: {"Cyan",
  // "Spot"} gives 10 bytes.
  for (const std::string& ink : inks) names += ink + '\0';
  TIFFSetField(t, TIFFTAG_NUMBEROFINKS, samples);
  TIFFSetField(t, TIFFTAG_INKNAMES, static_cast<int>(names.size()), names.c_str());
  // A strip a row lets a single row be stored short; otherwise the whole image is one strip.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, cutRow ? 1 : height);
  // Inks are interleaved: ink c of pixel x sits at x × samples + c.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * samples);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (std::size_t c = 0; c < inks.size(); ++c)
        row[static_cast<std::size_t>(x) * samples + c] = planes[c][static_cast<std::size_t>(y * width + x)];
    // A raw strip is stored as given, one byte shorter at cutRow. Otherwise libtiff lays the
    // scanline into the single strip. A negative result from either throws.
    const bool written = cutRow ? TIFFWriteRawStrip(t, static_cast<std::uint32_t>(y), row.data(),
                                                    static_cast<tmsize_t>(row.size() - (y == *cutRow ? 1 : 0))) >= 0
                                : TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
    if (!written) throw std::runtime_error("fixture: writing a TIFF row");
  }
}

}  // namespace

void writeInkTiff(const std::filesystem::path& path, int width, int height, const std::vector<std::string>& inks,
                  const std::vector<std::vector<std::uint8_t>>& planes) {
  writeSeparatedTiff(path, width, height, inks, planes, std::nullopt);
}

void writeInkTiffWithCutStrip(const std::filesystem::path& path, int width, int height,
                              const std::vector<std::string>& inks,
                              const std::vector<std::vector<std::uint8_t>>& planes, int cutRow) {
  writeSeparatedTiff(path, width, height, inks, planes, cutRow);
}

}  // namespace pxf_test
