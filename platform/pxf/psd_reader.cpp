// Photoshop decoder: the merged (flattened) image of a PSD file in bitmap, grey, duotone
// (read as its grey), indexed, RGB, CMYK or multichannel mode, 8 or 16 bits a sample (1
// for bitmap), stored raw or run-length (PackBits) coded. Layers are not read: the merged
// image is what the file shows.
//
// The channels of a design come from the file's image resources: the names of its extra
// channels (the Unicode names where present) and their display information, whose kind
// tells spot colours from masks and whose colour is the ink's display colour. Every
// channel of a multichannel file is an ink unless it is marked as a mask; in the other
// modes, the spot channels after the mode's own channels are inks and masks are left
// out. A negative layer count marks the first extra channel as the merged image's
// transparency, against which Photoshop has matted the colours with white; the rows are
// delivered with that matte taken out again.
//
// Photoshop stores ink channels (CMYK, multichannel and spot channels) with 0 for full
// ink; the rows deliver the ink amount (255 full). The file is read at fixed offsets: a
// row of each channel is read when it is asked for, so rows come in any order, and the
// only table held is the offset of every coded row of the channels read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/pxf/image_reasons.h"
#include "platform/pxf/image_source.h"
#include "platform/pxf/lab_to_rgb.h"
#include "platform/pxf/printable_size.h"
#include "platform/pxf/pxf.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace platform::pxf {
namespace {

constexpr std::size_t kHeaderBytes = 26;
constexpr int kMaxFileChannels = 56;
// The largest image resource read (an ICC profile, a names list).
constexpr std::uint32_t kMaxResourceBytes = 16u << 20;

enum ColourMode : std::uint16_t {
  kBitmap = 0,
  kGrey = 1,
  kIndexed = 2,
  kRgb = 3,
  kCmyk = 4,
  kMultichannel = 7,
  kDuotone = 8,
  kLab = 9,
};

enum Compression : std::uint16_t { kRaw = 0, kPackBits = 1 };

// Image resource identifiers.
constexpr std::uint16_t kResolutionInfo = 0x03ED;
constexpr std::uint16_t kAlphaNames = 0x03EE;
constexpr std::uint16_t kOldDisplayInfo = 0x03EF;
constexpr std::uint16_t kIccProfile = 0x040F;
constexpr std::uint16_t kUnicodeAlphaNames = 0x0415;
constexpr std::uint16_t kIndexedColourCount = 0x0416;
constexpr std::uint16_t kDisplayInfo = 0x0435;

// Display information kinds of an extra channel.
constexpr std::uint8_t kSpotKind = 2;

// Colour spaces of a display colour.
enum ColourSpace : std::uint16_t { kSpaceRgb = 0, kSpaceHsb = 1, kSpaceCmyk = 2, kSpaceLab = 7, kSpaceGrey = 8 };

const char* const kCmykNames[] = {"Cyan", "Magenta", "Yellow", "Black"};

// One extra channel as the resources describe it.
struct ExtraChannel {
  std::string name;
  bool described = false;  // the display information covers it
  std::uint8_t kind = 0;
  std::optional<std::array<std::uint8_t, 3>> colour;
};

// What the resources section gives.
struct Resources {
  std::vector<std::string> pascalNames;
  std::vector<std::string> unicodeNames;
  std::vector<ExtraChannel> display;  // kind and colour, in channel order
  double xPerInch = 0, yPerInch = 0;
  std::vector<std::uint8_t> icc;
  int indexedColours = 0;  // 0: the whole palette
};

// How a channel of the file becomes a sample of the decoded row.
enum class SampleRole { Colour, Ink, Alpha };

struct ChannelRead {
  int fileChannel = 0;
  SampleRole role = SampleRole::Colour;
  bool matted = false;  // one of the colour mode's own channels, matted under transparency
};

std::string latin1ToUtf8(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

void appendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Pascal strings one after the other (no padding between them).
std::vector<std::string> pascalStrings(std::span<const std::uint8_t> data) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < data.size() && names.size() < kMaxFileChannels) {
    const std::size_t length = data[at++];
    if (length > data.size() - at) break;
    names.push_back(latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(data.data() + at), length)));
    at += length;
  }
  return names;
}

// Unicode strings: a 32-bit count of UTF-16 units, then the units; a final NUL unit is
// not part of the name.
std::vector<std::string> unicodeStrings(std::span<const std::uint8_t> data) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (data.size() - at >= 4 && names.size() < kMaxFileChannels) {
    const std::uint32_t units = loadBE<std::uint32_t>(data, at);
    at += 4;
    if (units > (data.size() - at) / 2) break;
    std::string name;
    for (std::uint32_t i = 0; i < units; ++i) {
      std::uint32_t code = loadBE<std::uint16_t>(data, at + 2 * i);
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < units) {
        const std::uint32_t low = loadBE<std::uint16_t>(data, at + 2 * (i + 1));
        if (low >= 0xDC00 && low < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (code == 0 && i + 1 == units) break;
      appendUtf8(name, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
    }
    names.push_back(std::move(name));
    at += std::size_t{units} * 2;
  }
  return names;
}

std::uint8_t byteOf(double unit) { return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

// The display colour of a colour structure: a colour space and four 16-bit components.
std::optional<std::array<std::uint8_t, 3>> displayColour(std::span<const std::uint8_t> colour, const LabToRgb& lab) {
  const std::uint16_t space = loadBE<std::uint16_t>(colour, 0);
  auto component = [&](int i) { return loadBE<std::uint16_t>(colour, 2 + 2 * static_cast<std::size_t>(i)); };
  switch (space) {
    case kSpaceRgb:
      return std::array{byteOf(component(0) / 65535.0), byteOf(component(1) / 65535.0), byteOf(component(2) / 65535.0)};
    case kSpaceHsb: {
      const double hue = component(0) / 65536.0 * 6.0, saturation = component(1) / 65535.0;
      const double brightness = component(2) / 65535.0;
      const int sector = static_cast<int>(hue) % 6;
      const double f = hue - std::floor(hue);
      const double p = brightness * (1 - saturation), q = brightness * (1 - saturation * f);
      const double t = brightness * (1 - saturation * (1 - f));
      const double rgb[6][3] = {{brightness, t, p}, {q, brightness, p}, {p, brightness, t},
                                {p, q, brightness}, {t, p, brightness}, {brightness, p, q}};
      return std::array{byteOf(rgb[sector][0]), byteOf(rgb[sector][1]), byteOf(rgb[sector][2])};
    }
    case kSpaceCmyk: {
      // Each component is what the ink leaves: 65535 is no ink.
      const double black = component(3) / 65535.0;
      return std::array{byteOf(component(0) / 65535.0 * black), byteOf(component(1) / 65535.0 * black),
                        byteOf(component(2) / 65535.0 * black)};
    }
    case kSpaceLab: {
      const double values[3] = {component(0) / 100.0, static_cast<std::int16_t>(component(1)) / 100.0,
                                static_cast<std::int16_t>(component(2)) / 100.0};
      std::array<std::uint8_t, 3> rgb{};
      lab.convert(values, rgb);
      return rgb;
    }
    case kSpaceGrey: {
      // 0 to 10000 of black.
      const std::uint8_t grey = byteOf(1.0 - std::min<double>(component(0), 10000) / 10000.0);
      return std::array{grey, grey, grey};
    }
    default:
      return std::nullopt;  // colour books: the channel's name chooses its colour
  }
}

// Display information: `entryBytes` a channel, the colour structure first, the kind at
// `kindAt`.
std::vector<ExtraChannel> displayInfo(std::span<const std::uint8_t> data, std::size_t entryBytes, std::size_t kindAt,
                                      const LabToRgb& lab) {
  std::vector<ExtraChannel> channels;
  for (std::size_t at = 0; data.size() - at >= entryBytes && channels.size() < kMaxFileChannels; at += entryBytes) {
    ExtraChannel channel;
    channel.described = true;
    channel.colour = displayColour(data.subspan(at, 10), lab);
    channel.kind = data[at + kindAt];
    channels.push_back(std::move(channel));
  }
  return channels;
}

// The channels a colour mode holds before its extra channels.
int modeChannels(std::uint16_t mode) {
  switch (mode) {
    case kRgb: return 3;
    case kCmyk: return 4;
    case kMultichannel: return 0;
    default: return 1;
  }
}

// PackBits: a count byte n, then n + 1 literal bytes (n 0..127) or one byte repeated
// 1 - n times (n -1..-127); -128 is skipped. The coded row must fill `out` exactly.
bool unpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  std::size_t from = 0, to = 0;
  while (from < in.size() && to < out.size()) {
    const auto n = static_cast<std::int8_t>(in[from++]);
    if (n >= 0) {
      const std::size_t count = static_cast<std::size_t>(n) + 1;
      if (count > in.size() - from || count > out.size() - to) return false;
      std::memcpy(out.data() + to, in.data() + from, count);
      from += count;
      to += count;
    } else if (n != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - n);
      if (from >= in.size() || count > out.size() - to) return false;
      std::memset(out.data() + to, in[from++], count);
      to += count;
    }
  }
  return to == out.size();
}

class PsdSource final : public ImageSource {
 public:
  static Result<std::unique_ptr<ImageSource>> open(const std::string& path);
  Status readRow(int row, std::span<std::uint8_t> samples) override;

 private:
  Status readAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
  Status describe();
  Result<Resources> readResources(std::uint64_t start, std::uint64_t length, const LabToRgb& lab) const;
  Status planChannels(const Resources& resources, bool mergedAlpha);
  Status locateRows(std::uint64_t dataStart);
  Status readChannelRow(std::size_t k, int row);
  void unmatte(std::span<std::uint8_t> samples) const;

  UniqueFd fd_;
  std::uint64_t fileSize_ = 0;
  int width_ = 0;
  int height_ = 0;
  int fileChannels_ = 0;
  int depth_ = 8;
  std::uint16_t mode_ = kRgb;
  std::uint16_t compression_ = kRaw;
  std::size_t rowBytes_ = 0;  // one row of one channel as stored
  std::vector<ChannelRead> reads_;  // in the order of the decoded samples
  // Where row r of the k-th channel read begins (k x height + r), and its coded length;
  // for raw data the rows lie at fixed places and these stay empty.
  std::vector<std::uint64_t> rowOffsets_;
  std::vector<std::uint16_t> rowLengths_;
  std::uint64_t rawStart_ = 0;
  std::vector<std::uint8_t> coded_;
  std::vector<std::uint8_t> stored_;  // one row of one channel as stored, decoded
};

Result<std::unique_ptr<ImageSource>> PsdSource::open(const std::string& path) {
  std::unique_ptr<PsdSource> source(new PsdSource());
  Result<UniqueFd> opened = openImageFile(path);
  if (!opened) return Error{opened.error()};
  source->fd_ = std::move(*opened);
  struct stat status {};
  if (::fstat(source->fd_.get(), &status) != 0) return Error{path + ": " + std::strerror(errno)};
  source->fileSize_ = static_cast<std::uint64_t>(status.st_size);
  if (Status described = source->describe(); !described) return Error{path + ": " + described.error()};
  return std::unique_ptr<ImageSource>(std::move(source));
}

Status PsdSource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  if (offset > fileSize_ || into.size() > fileSize_ - offset) return Error{std::string(kPhotoshopCutShortReason)};
  const Result<std::size_t> read = platform::ReadAt(fd_.get(), offset, into);
  if (!read) return Error{"cannot read the Photoshop file: " + read.error()};
  if (*read < into.size()) return Error{std::string(kPhotoshopCutShortReason)};
  return {};
}

Status PsdSource::describe() {
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (Status read = readAt(0, header); !read) return read;
  if (std::memcmp(header.data(), "8BPS", 4) != 0) return Error{"not a Photoshop file"};
  const std::uint16_t version = loadBE<std::uint16_t>(header, 4);
  if (version == 2) return Error{"Photoshop large documents (PSB) are not read"};
  if (version != 1) return Error{"Photoshop file version " + std::to_string(version) + " is not read"};
  fileChannels_ = loadBE<std::uint16_t>(header, 12);
  const std::uint32_t height = loadBE<std::uint32_t>(header, 14);
  const std::uint32_t width = loadBE<std::uint32_t>(header, 18);
  depth_ = loadBE<std::uint16_t>(header, 22);
  mode_ = loadBE<std::uint16_t>(header, 24);
  // Every field of the header is judged before anything after it is read: a header that
  // declares what cannot be read or printed is refused for that, not for the data it would
  // need.
  if (fileChannels_ < 1 || fileChannels_ > kMaxFileChannels)
    return Error{std::to_string(fileChannels_) + " channels is outside 1.." + std::to_string(kMaxFileChannels)};
  if (Status printable = checkPrintableWidth(width); !printable) return printable;
  if (width == 0 || height == 0 || width > kPxfMaxDimension || height > kPxfMaxDimension)
    return Error{"image size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1.." +
                 std::to_string(kPxfMaxDimension)};
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  if (mode_ == kLab) return Error{"Photoshop Lab images are not read"};
  if (mode_ != kBitmap && mode_ != kGrey && mode_ != kIndexed && mode_ != kRgb && mode_ != kCmyk &&
      mode_ != kMultichannel && mode_ != kDuotone)
    return Error{"Photoshop colour mode " + std::to_string(mode_) + " is not read"};
  const bool depthRead = mode_ == kBitmap ? depth_ == 1 : depth_ == 8 || (depth_ == 16 && mode_ != kIndexed);
  if (!depthRead)
    return Error{std::to_string(depth_) + " bits a sample are not read in this Photoshop colour mode"};
  if (fileChannels_ < modeChannels(mode_)) return Error{"too few channels for the Photoshop colour mode"};
  rowBytes_ = depth_ == 1 ? (static_cast<std::size_t>(width_) + 7) / 8 : static_cast<std::size_t>(width_) * (depth_ / 8);

  // Four sections follow the header, each after its 32-bit length.
  std::uint64_t at = kHeaderBytes;
  auto sectionLength = [&](std::uint64_t& length) -> Status {
    std::array<std::uint8_t, 4> bytes{};
    if (Status read = readAt(at, bytes); !read) return read;
    length = loadBE<std::uint32_t>(bytes, 0);
    if (length > fileSize_ - at - 4) return Error{"a section of the Photoshop file reaches past its end"};
    at += 4;
    return {};
  };
  std::uint64_t modeDataLength = 0;
  if (Status read = sectionLength(modeDataLength); !read) return read;
  if (mode_ == kIndexed) {
    if (modeDataLength < 768) return Error{"the indexed Photoshop image has no colour table"};
    std::array<std::uint8_t, 768> table{};
    if (Status read = readAt(at, table); !read) return read;
    for (int i = 0; i < 256; ++i) info.palette.push_back({255, table[i], table[256 + i], table[512 + i]});
  }
  at += modeDataLength;

  std::uint64_t resourcesLength = 0;
  if (Status read = sectionLength(resourcesLength); !read) return read;
  // Display colours may be given as Lab.
  Result<LabToRgb> converter = LabToRgb::create();
  if (!converter) return Error{converter.error()};
  Result<Resources> resources = readResources(at, resourcesLength, *converter);
  if (!resources) return Error{resources.error()};
  at += resourcesLength;

  // A negative layer count gives the merged image a transparency channel.
  std::uint64_t layersLength = 0;
  if (Status read = sectionLength(layersLength); !read) return read;
  bool mergedAlpha = false;
  if (layersLength >= 6) {
    std::array<std::uint8_t, 6> layerInfo{};
    if (Status read = readAt(at, layerInfo); !read) return read;
    mergedAlpha = loadBE<std::uint32_t>(layerInfo, 0) >= 2 && loadBE<std::int16_t>(layerInfo, 4) < 0;
  }
  at += layersLength;

  std::array<std::uint8_t, 2> compression{};
  if (Status read = readAt(at, compression); !read) return read;
  compression_ = loadBE<std::uint16_t>(compression, 0);
  if (compression_ != kRaw && compression_ != kPackBits)
    return Error{"Photoshop image data compression " + std::to_string(compression_) +
                 " is not read (only raw and run-length)"};

  info.formatName = std::string(kPsdFormatName);
  info.width = width_;
  info.height = height_;
  setResolution(info, resources->xPerInch, resources->yPerInch, 25.4);
  info.iccProfile = std::move(resources->icc);
  if (mode_ == kIndexed) {
    const int entries = resources->indexedColours > 0 ? resources->indexedColours : 256;
    info.palette.resize(static_cast<std::size_t>(entries));
    info.entryCount = entries;
    layout.palette = info.palette;
    layout.palette.resize(256, PxfPaletteEntry{255, 0, 0, 0});
    layout.paletteSize = entries;
  }
  if (Status planned = planChannels(*resources, mergedAlpha); !planned) return planned;
  stored_.resize(rowBytes_);
  return locateRows(at + 2);
}

Result<Resources> PsdSource::readResources(std::uint64_t start, std::uint64_t length, const LabToRgb& lab) const {
  Resources resources;
  std::vector<std::uint8_t> data;
  const std::uint64_t end = start + length;
  std::uint64_t at = start;
  // A block: signature, identifier, a Pascal name padded to an even length, the data's
  // length, the data padded to an even length.
  while (at < end && end - at >= 12) {
    std::array<std::uint8_t, 7> head{};
    if (Status read = readAt(at, head); !read) return Error{read.error()};
    if (std::memcmp(head.data(), "8BIM", 4) != 0) break;  // other signatures end what is read
    const std::uint16_t id = loadBE<std::uint16_t>(head, 4);
    const std::uint64_t nameBytes = (std::uint64_t{head[6]} + 2) & ~std::uint64_t{1};
    at += 6 + nameBytes;
    std::array<std::uint8_t, 4> sizeBytes{};
    if (at > end || end - at < 4) break;
    if (Status read = readAt(at, sizeBytes); !read) return Error{read.error()};
    const std::uint32_t size = loadBE<std::uint32_t>(sizeBytes, 0);
    at += 4;
    if (size > end - at) return Error{"an image resource of the Photoshop file reaches past its section"};
    const bool wanted = id == kResolutionInfo || id == kAlphaNames || id == kOldDisplayInfo || id == kIccProfile ||
                        id == kUnicodeAlphaNames || id == kIndexedColourCount || id == kDisplayInfo;
    if (wanted) {
      if (size > kMaxResourceBytes) return Error{"an image resource of the Photoshop file is larger than 16 MB"};
      data.resize(size);
      if (Status read = readAt(at, data); !read) return Error{read.error()};
      switch (id) {
        case kResolutionInfo:
          if (size >= 16) {
            // Fixed-point pixels per inch (unit 1) or per centimetre (unit 2).
            auto perInch = [&](std::size_t offset) {
              const double value = loadBE<std::uint32_t>(data, offset) / 65536.0;
              return loadBE<std::uint16_t>(data, offset + 4) == 2 ? value * 2.54 : value;
            };
            resources.xPerInch = perInch(0);
            resources.yPerInch = perInch(8);
          }
          break;
        case kAlphaNames: resources.pascalNames = pascalStrings(data); break;
        case kUnicodeAlphaNames: resources.unicodeNames = unicodeStrings(data); break;
        case kDisplayInfo:
          if (size >= 4) resources.display = displayInfo(std::span(data).subspan(4), 13, 12, lab);
          break;
        case kOldDisplayInfo:
          if (resources.display.empty()) resources.display = displayInfo(data, 14, 12, lab);
          break;
        case kIccProfile: resources.icc = data; break;
        case kIndexedColourCount:
          if (size >= 2) resources.indexedColours = std::clamp<int>(loadBE<std::uint16_t>(data, 0), 0, 256);
          break;
      }
    }
    at += (std::uint64_t{size} + 1) & ~std::uint64_t{1};
  }
  return resources;
}

Status PsdSource::planChannels(const Resources& resources, bool mergedAlpha) {
  const int base = modeChannels(mode_);

  // The extra channels, each with its name and display information. The lists of names
  // and display information leave the merged transparency out when they are one short.
  const int extras = fileChannels_ - base;
  const bool alpha = mergedAlpha && extras > 0 && mode_ != kMultichannel;
  const std::vector<std::string>& names = resources.unicodeNames.empty() ? resources.pascalNames : resources.unicodeNames;
  const int namesFrom = alpha && static_cast<int>(names.size()) < extras ? 1 : 0;
  const int displayFrom = alpha && static_cast<int>(resources.display.size()) < extras ? 1 : 0;
  std::vector<ExtraChannel> extra(static_cast<std::size_t>(extras));
  for (int e = 0; e < extras; ++e) {
    const int n = e - namesFrom, d = e - displayFrom;
    if (n >= 0 && n < static_cast<int>(names.size())) extra[e].name = names[n];
    if (d >= 0 && d < static_cast<int>(resources.display.size())) {
      extra[e].described = true;
      extra[e].kind = resources.display[d].kind;
      extra[e].colour = resources.display[d].colour;
    }
  }

  // The inks, in the order of the samples read: the colour mode's own channels come first.
  std::vector<PxfChannel> inks;
  auto addInk = [&](int fileChannel, std::string name, std::optional<std::array<std::uint8_t, 3>> colour,
                    bool matted) {
    PxfChannel channel = makeInkChannel(std::move(name));
    if (colour) {
      channel.red = (*colour)[0];
      channel.green = (*colour)[1];
      channel.blue = (*colour)[2];
    }
    inks.push_back(std::move(channel));
    reads_.push_back({fileChannel, SampleRole::Ink, matted});
  };
  for (int c = 0; c < base; ++c) {
    if (mode_ == kCmyk) addInk(c, kCmykNames[c], std::nullopt, true);
    else reads_.push_back({c, SampleRole::Colour, true});
  }
  const int colourSamples = mode_ == kCmyk ? 0 : base;
  for (int e = 0; e < extras; ++e) {
    if (alpha && e == 0) continue;
    const bool ink = mode_ == kMultichannel ? !extra[e].described || extra[e].kind == kSpotKind
                                            : extra[e].described && extra[e].kind == kSpotKind;
    if (ink) addInk(base + e, extra[e].name, extra[e].colour, false);
  }
  if (mode_ == kMultichannel && reads_.empty()) return Error{"the multichannel Photoshop image has only masks"};
  const bool spots = static_cast<int>(reads_.size()) > base;
  if (alpha) reads_.push_back({base, SampleRole::Alpha, false});

  layout.samplesPerPixel = static_cast<int>(reads_.size());
  layout.alphaSample = alpha ? layout.samplesPerPixel - 1 : -1;
  switch (mode_) {
    case kIndexed:
      layout.model = SampleModel::Palette;
      info.imageType = kPxfTypeIndexed;
      return {};
    case kRgb: layout.model = SampleModel::Rgb; break;
    case kCmyk:
    case kMultichannel: layout.model = SampleModel::Subtractive; break;
    default: layout.model = SampleModel::Grey; break;
  }
  // A grey or RGB picture stays one, with its spot channels as inks over it.
  if (!inks.empty()) assignInkChannels(info, layout, std::move(inks), colourSamples);
  if (layout.model == SampleModel::Subtractive) {
    info.imageType = mode_ == kCmyk && !spots ? kPxfTypeInks : kPxfTypeMultiChannel;
  } else {
    info.imageType = alpha ? kPxfTypeRgba : mode_ == kRgb ? kPxfTypeRgb : kPxfTypeGrey;
  }
  return {};
}

// Finds where the rows of the channels read lie, and checks that they lie in the file.
Status PsdSource::locateRows(std::uint64_t dataStart) {
  const auto rows = static_cast<std::uint64_t>(height_);
  const auto channels = static_cast<std::uint64_t>(fileChannels_);
  if (compression_ == kRaw) {
    rawStart_ = dataStart;
    const std::uint64_t needed = std::uint64_t{rowBytes_} * rows;  // per channel
    std::uint64_t last = 0;
    for (const ChannelRead& read : reads_) last = std::max<std::uint64_t>(last, static_cast<std::uint64_t>(read.fileChannel) + 1);
    if (dataStart > fileSize_ || needed * last > fileSize_ - dataStart) return Error{std::string(kPhotoshopCutShortReason)};
    return {};
  }

  // The coded length of every row of every channel, channel after channel, then the
  // coded rows in the same order.
  const std::uint64_t table = rows * channels * 2;
  if (dataStart > fileSize_ || table > fileSize_ - dataStart) return Error{std::string(kPhotoshopCutShortReason)};
  const std::uint64_t held = std::uint64_t{reads_.size()} * rows * (sizeof(std::uint64_t) + sizeof(std::uint16_t));
  if (held > kHeldBlockCap) return Error{"the Photoshop image has too many rows to index (" + megabytesText(held) + ")"};
  std::vector<int> readIndex(static_cast<std::size_t>(fileChannels_), -1);
  for (std::size_t k = 0; k < reads_.size(); ++k) readIndex[static_cast<std::size_t>(reads_[k].fileChannel)] = static_cast<int>(k);
  rowOffsets_.resize(reads_.size() * rows);
  rowLengths_.resize(reads_.size() * rows);

  std::uint64_t offset = dataStart + table;
  std::vector<std::uint8_t> lengths(std::min<std::uint64_t>(table, 1u << 16));
  std::uint64_t done = 0;  // lengths read so far
  while (done < rows * channels) {
    const std::uint64_t count = std::min<std::uint64_t>(lengths.size() / 2, rows * channels - done);
    if (Status read = readAt(dataStart + done * 2, std::span(lengths).first(count * 2)); !read) return read;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t index = done + i;
      const std::uint16_t length = loadBE<std::uint16_t>(lengths, i * 2);
      const int k = readIndex[index / rows];
      if (k >= 0) {
        rowOffsets_[static_cast<std::size_t>(k) * rows + index % rows] = offset;
        rowLengths_[static_cast<std::size_t>(k) * rows + index % rows] = length;
      }
      offset += length;
    }
    done += count;
  }
  if (offset > fileSize_) return Error{std::string(kPhotoshopCutShortReason)};
  return {};
}

// Row `row` of the k-th channel read, as stored, into stored_.
Status PsdSource::readChannelRow(std::size_t k, int row) {
  if (compression_ == kRaw) {
    const std::uint64_t offset =
        rawStart_ + (static_cast<std::uint64_t>(reads_[k].fileChannel) * height_ + static_cast<std::uint64_t>(row)) * rowBytes_;
    return readAt(offset, stored_);
  }
  const std::size_t index = k * static_cast<std::size_t>(height_) + static_cast<std::size_t>(row);
  coded_.resize(rowLengths_[index]);
  if (Status read = readAt(rowOffsets_[index], coded_); !read) return read;
  if (!unpackBits(coded_, stored_))
    return Error{"row " + std::to_string(row) + " of the Photoshop file is damaged"};
  return {};
}

// Takes out the white that Photoshop mattes the merged colours with where they are
// transparent: a colour c under alpha a was stored as c a + 255 (1 - a), an ink amount
// (whose white is no ink) as its amount times a. Spot channels lie outside the merging
// and are kept as they are.
void PsdSource::unmatte(std::span<std::uint8_t> samples) const {
  const int stride = layout.samplesPerPixel;
  for (std::size_t x = 0; x < static_cast<std::size_t>(width_); ++x) {
    std::uint8_t* pixel = samples.data() + x * static_cast<std::size_t>(stride);
    const int alpha = pixel[layout.alphaSample];
    if (alpha == 255) continue;
    for (std::size_t k = 0; k < reads_.size(); ++k) {
      if (!reads_[k].matted) continue;
      const int paper = reads_[k].role == SampleRole::Ink ? 0 : 255;
      const int distance = std::abs(pixel[k] - paper);
      const int restored = alpha == 0 ? 0 : std::min(255, (distance * 255 + alpha / 2) / alpha);
      pixel[k] = static_cast<std::uint8_t>(paper == 0 ? restored : 255 - restored);
    }
  }
}

Status PsdSource::readRow(int row, std::span<std::uint8_t> samples) {
  if (row < 0 || row >= height_) return Error{"row " + std::to_string(row) + " is outside the image"};
  const auto stride = static_cast<std::size_t>(layout.samplesPerPixel);
  const auto width = static_cast<std::size_t>(width_);
  for (std::size_t k = 0; k < reads_.size(); ++k) {
    if (Status read = readChannelRow(k, row); !read) return read;
    const bool invert = reads_[k].role == SampleRole::Ink;
    std::uint8_t* to = samples.data() + k;
    if (depth_ == 1) {
      // Bitmap: a set bit is black.
      for (std::size_t x = 0; x < width; ++x) to[x * stride] = (stored_[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    } else if (depth_ == 16) {
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t value = reduce16(loadBE<std::uint16_t>(stored_, 2 * x));
        to[x * stride] = invert ? static_cast<std::uint8_t>(255 - value) : value;
      }
    } else {
      for (std::size_t x = 0; x < width; ++x) to[x * stride] = invert ? static_cast<std::uint8_t>(255 - stored_[x]) : stored_[x];
    }
  }
  if (layout.alphaSample >= 0) unmatte(samples);
  return {};
}

}  // namespace

Result<std::unique_ptr<ImageSource>> openPsdSource(const std::string& path) { return PsdSource::open(path); }

}  // namespace platform::pxf
