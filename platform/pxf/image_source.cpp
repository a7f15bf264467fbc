/*
 * Shared helpers for the format decoders, and the entry that picks one. openImageSource reads up
 * to the first eight bytes of a file opened through openImageFile, matches them against each
 * format's signature, and hands the path to that format's decoder, which opens the file again.
 * Decoders build their channel descriptions with makeInkChannel, makeGroundChannel and
 * assignInkChannels, which keep the image's channels and the layout's ink samples and colours in
 * step.
 */
#include "platform/pxf/image_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unistd.h>

#include "platform/pxf/pxf.h"
#include "platform/regular_file.h"

namespace platform::pxf {
namespace {

struct InkColour {
  std::string_view name;
  std::array<std::uint8_t, 3> rgb;
};

// Display colours of the ink names that files commonly give their channels. Names are
// compared without regard to case; any other channel shows as a mid grey, a special
// layer ("@white", "@glossy") as white.
constexpr InkColour kInkColours[] = {
    {"Cyan", {0, 255, 255}},    {"Magenta", {255, 0, 255}}, {"Yellow", {255, 255, 0}},
    {"Black", {0, 0, 0}},       {"Red", {255, 0, 0}},       {"Green", {0, 255, 0}},
    {"Blue", {0, 0, 255}},      {"Orange", {255, 128, 0}},  {"Violet", {128, 0, 255}},
    {"White", {255, 255, 255}}, {"Grey", {128, 128, 128}},  {"Gray", {128, 128, 128}},
};
constexpr std::array<std::uint8_t, 3> kUnknownInkColour{128, 128, 128};

// The lengths must match before strncasecmp runs, so "cyan" matches "Cyan" but "Cyan2" does not. A
// name starting with '@' is white whatever follows.
std::array<std::uint8_t, 3> inkColourFor(const std::string& name) {
  // Special layers (white underlay, gloss) do not tint what shows over white paper.
  if (!name.empty() && name.front() == '@') return {255, 255, 255};
  for (const InkColour& ink : kInkColours) {
    if (ink.name.size() == name.size() && strncasecmp(ink.name.data(), name.data(), name.size()) == 0)
      return ink.rgb;
  }
  return kUnknownInkColour;
}

bool startsWith(std::span<const std::uint8_t> head, std::span<const std::uint8_t> magic) {
  return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

}  // namespace

std::string megabytesText(std::size_t bytes) {
  // Rounds up by adding one less than 1 MiB before shifting by 20: 1 byte gives "1 MB", 1048577
  // bytes give "2 MB", and 0 gives "0 MB".
  return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20) + " MB";
}

PxfChannel makeInkChannel(std::string name) {
  PxfChannel channel;
  std::array<std::uint8_t, 3> rgb = inkColourFor(name);
  channel.red = rgb[0];
  channel.green = rgb[1];
  channel.blue = rgb[2];
  channel.name = std::move(name);
  // Identity ramps: each of the 256 levels keeps its own value as opacity and tint.
  for (int level = 0; level < 256; ++level) {
    channel.opacity[level] = static_cast<std::uint8_t>(level);
    channel.tint[level] = static_cast<std::uint8_t>(level);
  }
  return channel;
}

void setResolution(PxfImageInfo& info, double x, double y, double unitMm) {
  auto perMm = [unitMm](double value) {
    // A value that is not finite or not positive, or one given with a non-positive unit, becomes
    // 0; for example, 300 pixels per 25.4 mm gives about 11.81 per mm.
    return std::isfinite(value) && value > 0.0 && unitMm > 0.0 ? value / unitMm : 0.0;
  };
  info.xResolution = perMm(x);
  info.yResolution = perMm(y);
  if (info.xResolution == 0.0) info.xResolution = info.yResolution;
  if (info.yResolution == 0.0) info.yResolution = info.xResolution;
}

PxfChannel makeGroundChannel() {
  PxfChannel ground = makeInkChannel("Ground");
  // "Ground" is not in the ink table, so inkColourFor gave it grey; it is set to white here.
  ground.red = ground.green = ground.blue = 255;
  return ground;
}

void assignInkChannels(PxfImageInfo& info, SampleLayout& layout, std::vector<PxfChannel> inks, int firstInkSample) {
  // Both lists are rebuilt, so a second call replaces the earlier description. With
  // samplesPerPixel 5, firstInkSample 0 and alphaSample 4, the ink samples are 0 to 3;
  // channelColours gets one entry per ink and none for the ground, which the layout keeps in
  // groundColour.
  layout.channelSamples.clear();
  layout.channelColours.clear();
  for (int sample = firstInkSample; sample < layout.samplesPerPixel; ++sample) {
    if (sample != layout.alphaSample) layout.channelSamples.push_back(sample);
  }
  info.channels.clear();
  info.channels.push_back(makeGroundChannel());
  for (PxfChannel& ink : inks) {
    layout.channelColours.push_back({ink.red, ink.green, ink.blue});
    info.channels.push_back(std::move(ink));
  }
}

Result<UniqueFd> openImageFile(const std::string& path) {
  // The reason follows "<path>: " like every other error of the layer, so callers that show
  // the file's name apart can cut the path off.
  int systemError = 0;
  Result<UniqueFd> opened = OpenRegularFile(path, &systemError);
  if (opened) return opened;
  if (systemError != 0) return Error{path + ": " + std::strerror(systemError)};
  return Error{path + ": not a regular file"};
}

Result<std::FILE*> openImageStream(const std::string& path) {
  Result<UniqueFd> opened = openImageFile(path);
  if (!opened) return Error{opened.error()};
  // The descriptor is released so the stream owns it; if fdopen fails it is closed here, with
  // errno saved first because close may change it.
  const int fd = opened->release();
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    return Error{path + ": " + std::strerror(error)};
  }
  return file;
}

Result<std::unique_ptr<ImageSource>> openImageSource(const std::string& path) {
  Result<UniqueFd> file = openImageFile(path);
  if (!file) return Error{file.error()};
  std::uint8_t bytes[8] = {};
  std::size_t got = 0;
  // read may return fewer bytes than asked or be interrupted, so this loops; a file shorter than
  // eight bytes stops at zero and is matched on what was read.
  while (got < sizeof bytes) {
    const ssize_t read = ::read(file->get(), bytes + got, sizeof bytes - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return Error{path + ": " + std::strerror(errno)};
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  std::span<const std::uint8_t> head(bytes, got);

  static constexpr std::uint8_t kTiffLittle[] = {'I', 'I', 42, 0};
  static constexpr std::uint8_t kTiffBig[] = {'M', 'M', 0, 42};
  static constexpr std::uint8_t kBigTiffLittle[] = {'I', 'I', 43, 0};
  static constexpr std::uint8_t kBigTiffBig[] = {'M', 'M', 0, 43};
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  static constexpr std::uint8_t kPsd[] = {'8', 'B', 'P', 'S'};

  // startsWith needs the head to be at least as long as the signature, so an empty file falls
  // through to the error.
  if (startsWith(head, kTiffLittle) || startsWith(head, kTiffBig) || startsWith(head, kBigTiffLittle) ||
      startsWith(head, kBigTiffBig))
    return openTiffSource(path);
  if (startsWith(head, kPng)) return openPngSource(path);
  if (startsWith(head, kJpeg)) return openJpegSource(path);
  if (startsWith(head, kPsd)) return openPsdSource(path);
  return Error{path + ": not a TIFF, PNG, JPEG or Photoshop image"};
}

}  // namespace platform::pxf
