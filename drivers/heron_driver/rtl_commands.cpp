/*
 * Builds the PJL and RTL bytes a heron job sends: the job header with its settings, each plane's
 * transfer header, a blank line and the page end. It derives the passes and scan speed values from
 * the kResolutions table and offers two PackBits encoders whose output both fit PackBitsBound.
 */
#include "drivers/heron_driver/rtl_commands.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "drivers/heron_driver/heron_models.h"

namespace heron {
namespace {

// Sent with job types 4 and 6; the left-half masks give each head the other half of its nozzles
// and go with types 5 and 7.
constexpr std::string_view kRightHalfMasks =
    "@PJL SET NOZZLEMASK = /H1A:91-180/H1B:91-180/H2A:91-180/H2B:91-180/H3A:91-180/H3B:91-180/H4A:91-180/"
    "H4B:91-180/H5A:1-90/H5B:1-90/H6A:1-90/H6B:1-90/\n";
constexpr std::string_view kLeftHalfMasks =
    "@PJL SET NOZZLEMASK = /H1A:1-90/H1B:1-90/H2A:1-90/H2B:1-90/H3A:1-90/H3B:1-90/H4A:1-90/H4B:1-90/"
    "H5A:91-180/H5B:91-180/H6A:91-180/H6B:91-180/\n";

// Carriage speeds must not drive the head faster than this many dots per second.
constexpr long kMaxDotRate = 2440841;
constexpr int kNozzleRows = 180;

// 24 characters hold any long in decimal, so to_chars cannot run out of room.
std::string Number(long value) {
  std::array<char, 24> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

std::string Pjl(std::string_view name, long value) {
  return "@PJL SET " + std::string(name) + "=" + Number(value) + "\n";
}

std::string Escape(std::string_view command) { return std::string(1, static_cast<char>(kEsc)) + std::string(command); }

}  // namespace

// Job types 1 to 7 each have their own PJL lines; any other type adds none to the header.
std::string JobTypeLines(int jobType) {
  switch (jobType) {
    case 1: return "@PJL SET JOBTYPE=W\n";
    case 2: return "@PJL SET JOBTYPE=GL\n";
    case 3: return "@PJL SET JOBTYPE=CMYK\n";
    case 4: return "@PJL SET JOBTYPE=CMYKW\n@PJL SET PASSMASK=1,30\n" + std::string(kRightHalfMasks);
    case 5: return "@PJL SET JOBTYPE=CMYKW\n@PJL SET PASSMASK=129,45\n" + std::string(kLeftHalfMasks);
    case 6: return "@PJL SET JOBTYPE=CMYKGL\n@PJL SET PASSMASK=1,30\n" + std::string(kRightHalfMasks);
    case 7: return "@PJL SET JOBTYPE=CMYKGL\n@PJL SET PASSMASK=129,45\n" + std::string(kLeftHalfMasks);
    default: return {};
  }
}

// The row's passes array is indexed by the pass count itself, 1 to kMaxPasses; 0 means out of
// range or not offered.
int PassesValue(int resolution, int passes) {
  if (resolution < 0 || resolution >= kResolutionCount || passes < 1 || passes > kMaxPasses) return 0;
  return kResolutions[static_cast<std::size_t>(resolution)].passes[static_cast<std::size_t>(passes)];
}

int ScanSpeed(int resolution, int passes, int dotSize, int density, int carriageSpeed) {
  if (resolution < 0 || resolution >= kResolutionCount) return 0;
  const ResolutionRow& row = kResolutions[static_cast<std::size_t>(resolution)];
  // Passes 0 sends the row's default count.
  const int sent = passes == 0 ? row.defaultPasses : PassesValue(resolution, passes);
  // The scan resolution must split evenly over the passes.
  if (sent <= 0 || row.scan % sent != 0) return 0;
  const int ratio = row.scan / sent;
  // The first multiple of the ratio that the nozzle rows divide.
  int multiple = 0;
  for (int k = 1; k <= kNozzleRows && multiple == 0; ++k)
    if ((k * ratio) % kNozzleRows == 0) multiple = k * ratio;
  // No multiple within 180 steps, or one needing more than 16 nozzle-row blocks or 16 steps, gives
  // no speed.
  if (multiple == 0 || multiple / kNozzleRows > 16 || multiple / ratio > 16) return 0;
  // The quotient is truncated toward zero; below 1 there is no speed.
  const int m = static_cast<int>(1.0 / (row.scan * DotPeriodOf(DotTypeOf(density))));
  if (m < 1) return 0;
  // Variable dots send 2 bits a pixel and so double the dot rate checked below.
  const long bitsFactor = dotSize == kVariable ? 2 : 1;
  // Counts down by 10 from the chosen carriage speed to 250 and takes the first speed whose
  // ceil(speed / m) does not exceed the passes and whose dot rate fits; for example with m = 200
  // and 4 passes, 800 passes the first test, as ceil(800 / 200) is 4.
  for (int speed = 1000 - 100 * carriageSpeed; speed >= 250; speed -= 10)
    if ((speed + m - 1) / m <= sent && bitsFactor * row.scan * speed <= kMaxDotRate) return speed;
  return 0;
}

std::string JobHeaderBytes(const JobHeader& header) {
  // A resolution outside the table falls back to row 0, for the resolutions and the scan speed
  // alike.
  const int resolution = header.resolution >= 0 && header.resolution < kResolutionCount ? header.resolution : 0;
  const ResolutionRow& row = kResolutions[static_cast<std::size_t>(resolution)];
  // Indexed by dot size; a size outside the list writes "L".
  constexpr std::string_view kDotSizes[kDotSizeCount] = {"L", "M", "S", "SML"};
  const bool variable = header.dotSize == kVariable;
  // ESC E resets the printer before the universal exit and the PJL job.
  std::string out = Escape("E") + Escape("%-12345X@PJL RESET\n");
  out += JobTypeLines(header.jobType);
  out += Pjl("SCANRESOLUTION", row.scan);
  out += Pjl("FEEDRESOLUTION", row.feed);
  out += Pjl("BITSPERPIXEL", variable ? 2 : 1);
  out += Pjl("DOTTYPE", DotTypeOf(header.density));
  out += "@PJL SET DOTSIZEDEFINITION=" +
         std::string(kDotSizes[header.dotSize >= 0 && header.dotSize < kDotSizeCount ? header.dotSize : 0]) + "\n";
  out += header.direction == 0 ? "@PJL SET BIDIRECTION=OFF\n" : "@PJL SET BIDIRECTION=ON\n";
  // A 0 here means ScanSpeed found no speed for these settings.
  out += Pjl("SCANSPEED", ScanSpeed(resolution, header.passes, header.dotSize, header.density, header.carriageSpeed));
  // Without a pass count the line is left out and the printer uses its own.
  if (header.passes != 0) out += Pjl("PASSESPERLINE", PassesValue(resolution, header.passes));
  // The overprint index counts from 0, the layers from 1.
  out += Pjl("OVERPRINT", header.overprint + 1);
  out += "@PJL ENTER LANGUAGE=RTL\n";
  out += Escape("*r" + Number(header.width) + "S");          // source raster width
  out += Escape(header.compressed ? "*b2M" : "*b0M");        // compression method
  out += Escape("*r-" + Number(header.planes) + "U");        // planes per row
  out += Escape("*r0A");                                     // start raster graphics
  return out;
}

// A transfer of zero bytes, for a row with nothing to print.
std::string BlankLine() { return Escape("*b0W"); }

std::string PlaneHeader(std::size_t length, bool last) {
  char text[kPlaneHeaderSize + 1];
  // Always ESC, "*b", five zero-padded digits and V for a plane followed by others, W for the
  // row's last plane.
  std::snprintf(text, sizeof text, "\x1b*b%05zu%c", length, last ? 'W' : 'V');
  return std::string(text, kPlaneHeaderSize);
}

std::string PageEnd(bool anotherCopy) {
  // End raster graphics, then either return the media for the next copy or reset.
  return Escape("*rC") + (anotherCopy ? Escape("%0BPU0,0;!PG0;") : Escape("E"));
}

// Every literal run costs a header byte. A literal ends before a repeat run of at least 2
// bytes (which costs no more than its input), at 128 bytes or at the end of the row, so
// there are at most size / 3 + size / 128 + 1 of them.
std::size_t PackBitsBound(std::size_t size) { return size + size / 3 + size / 128 + 1; }

namespace {

// At least 1: the byte at `at` itself, then each equal byte after it up to `cap`.
std::size_t RunAt(std::span<const std::uint8_t> input, std::size_t at, std::size_t cap) {
  std::size_t run = 1;
  while (at + run < input.size() && run < cap && input[at + run] == input[at]) ++run;
  return run;
}

std::size_t PutRepeat(std::uint8_t* out, std::uint8_t value, std::size_t count) {
  // The header byte is 1 - count as a signed byte: 2 bytes give -1 (0xFF), 128 give -127 (0x81).
  out[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(1 - static_cast<int>(count)));
  out[1] = value;
  return 2;
}

std::size_t PutLiteral(std::uint8_t* out, std::span<const std::uint8_t> bytes) {
  // A literal of 1 to 128 bytes is headed by 0 to 127.
  out[0] = static_cast<std::uint8_t>(bytes.size() - 1);
  std::copy(bytes.begin(), bytes.end(), out + 1);
  return bytes.size() + 1;
}

}  // namespace

std::size_t PackBitsStreaming(std::span<const std::uint8_t> input, std::uint8_t* output) {
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < input.size()) {
    // This encoder caps a repeat at 126 bytes, header -125.
    const std::size_t run = RunAt(input, at, 126);
    if (run >= 2) {
      written += PutRepeat(output + written, input[at], run);
      at += run;
      continue;
    }
    std::size_t end = at + 1;
    while (end < input.size() && end - at < 128 && !(end + 1 < input.size() && input[end] == input[end + 1])) ++end;
    written += PutLiteral(output + written, input.subspan(at, end - at));
    at = end;
  }
  return written;
}

std::size_t PackBitsRunScanning(std::span<const std::uint8_t> input, std::uint8_t* output) {
  const std::size_t size = input.size();
  // For rows under 2 bytes tail is 0, so they are all literal.
  const std::size_t tail = size >= 2 ? size - 2 : 0;  // the last 2 bytes start no run
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < size) {
    if (at < tail) {
      // Repeats start only before the last two bytes and run up to 128.
      const std::size_t run = RunAt(input, at, 128);
      if (run >= 2) {
        written += PutRepeat(output + written, input[at], run);
        at += run;
        continue;
      }
    }
    std::size_t end = at + 1;
    // Here a literal ends only before three equal bytes starting before the tail; A B B C stays
    // one literal of 4 bytes, where the streaming encoder gives A, a repeat of two B, then C.
    while (end < size && end - at < 128 &&
           !(end < tail && end + 2 < size && input[end] == input[end + 1] && input[end] == input[end + 2]))
      ++end;
    written += PutLiteral(output + written, input.subspan(at, end - at));
    at = end;
  }
  return written;
}

}  // namespace heron
