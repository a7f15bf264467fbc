/*
 * Reads a design's side file of colourways, made of "[name]" sections of "channel = colour" lines,
 * and applies it to an image source. colourwayFilePath swaps the design's extension for
 * ".colorways". attachColourways reads that file and has parseColourways check each line against
 * the design's channels, turning rgb or lab colours into display red, green and blue.
 * showColourway then copies one colourway into the layout's ground and ink colours. A missing file
 * means the design has no colourways and is not an error.
 */
#include "platform/pxf/colourway_file.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include "platform/paths.h"
#include "platform/pxf/lab_to_rgb.h"
#include "platform/regular_file.h"
#include "platform/text_numbers.h"
#include "platform/text_pattern.h"

namespace platform::pxf {
namespace {

constexpr std::string_view kExtension = ".colorways";
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kBlank = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool sameWord(std::string_view a, std::string_view b) {
  // Sizes are compared first, so a prefix never matches: "rg" is not "rgb".
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string channelLabel(const std::vector<PxfChannel>& channels, std::size_t index) {
  const std::string& name = channels[index].name;
  // Unnamed channels appear by index, as #3, and named ones in quotes.
  return name.empty() ? "#" + std::to_string(index) : "\"" + name + "\"";
}

// A line that starts with "#" is a comment unless it gives a channel by number ("#2 = ...").
bool isCommentWithHash(std::string_view line) {
  // Callers pass only trimmed, non-empty lines.
  if (line.front() != '#') return false;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return true;
  const std::string_view number = trimmed(line.substr(1, equals - 1));
  // "#2 = rgb 0 0 0" gives a channel. "# note = x", "#a=b" and "# = x" are comments.
  return number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos;
}

// The channel a line names: "#n" by number, else by name without regard to case. The
// file's own inks come before the ground, so an ink of the design called "Ground" keeps
// its name.
std::optional<std::size_t> findChannel(const std::vector<PxfChannel>& channels, std::string_view reference) {
  if (reference.size() > 1 && reference.front() == '#') {
    const std::optional<std::int64_t> number = parseInteger(reference.substr(1));
    // A number not below the channel count falls through and is looked up as a name, "#9"
    // included.
    if (number && *number >= 0 && static_cast<std::size_t>(*number) < channels.size())
      return static_cast<std::size_t>(*number);
  }
  // k % size visits the channels 1, 2 and so on, and channel 0 last: with three channels the order
  // is 1, 2, 0. With no channels the loop does not run, so there is no division by zero.
  for (std::size_t k = 1; k <= channels.size(); ++k) {
    const std::size_t i = k % channels.size();
    // Unnamed channels can be reached only by number.
    if (!channels[i].name.empty() && sameWord(channels[i].name, reference)) return i;
  }
  return std::nullopt;
}

// The ground's colour in a colourway that gives it none: the fabric's own white.
ColorwayColor fabricWhite() {
  ColorwayColor white;
  white.kind = kColorKindOwnRgb;
  white.ownRgb = {255, 255, 255};
  white.red = white.green = white.blue = 255;
  return white;
}

// Parses "rgb R G B" or "lab L a b" into a colour; the reason when it is neither.
Result<ColorwayColor> parseColour(std::string_view text, std::optional<LabToRgb>& lab) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of blanks and commas split words, so "rgb 255,128,0" gives four words just as "rgb 255
    // 128 0" does.
    const std::size_t start = text.find_first_not_of(" \t,", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t,", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  const Error notAColour{"\"" + std::string(text) + "\" is not a colour (rgb R G B or lab L a b)"};
  if (words.size() != 4) return notAColour;
  double values[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> value = parseDouble(words[static_cast<std::size_t>(i) + 1]);
    // Infinities and NaN are refused even where parseDouble accepts them.
    if (!value || !std::isfinite(*value)) return notAColour;
    values[i] = *value;
  }
  ColorwayColor colour;
  if (sameWord(words[0], "rgb")) {
    for (int i = 0; i < 3; ++i) {
      // The range check comes before the cast, and values are rounded: 12.5 becomes 13.
      if (values[i] < 0 || values[i] > 255) return Error{"red, green and blue run from 0 to 255"};
      colour.ownRgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(values[i]));
    }
    colour.kind = kColorKindOwnRgb;
    colour.red = colour.ownRgb[0];
    colour.green = colour.ownRgb[1];
    colour.blue = colour.ownRgb[2];
    return colour;
  }
  if (sameWord(words[0], "lab")) {
    if (values[0] < 0 || values[0] > 100) return Error{"L runs from 0 to 100"};
    if (values[1] < -128 || values[1] > 127 || values[2] < -128 || values[2] > 127)
      return Error{"a and b run from -128 to 127"};
    // The converter is created for the first lab colour and kept in `lab` for the rest of the
    // file, and an error creating it becomes that line's reason.
    if (!lab) {
      Result<LabToRgb> converter = LabToRgb::create();
      if (!converter) return Error{converter.error()};
      lab.emplace(std::move(converter.value()));
    }
    std::array<std::uint8_t, 3> rgb{};
    lab->convert(values, rgb);
    colour.kind = kColorKindLab;
    for (std::size_t i = 0; i < 3; ++i) colour.lab[i] = static_cast<float>(values[i]);
    colour.red = rgb[0];
    colour.green = rgb[1];
    colour.blue = rgb[2];
    return colour;
  }
  return notAColour;
}

}  // namespace

std::string colourwayFilePath(std::string_view designPath) {
  const std::string_view name = fileNameOf(designPath);
  const std::size_t dot = name.rfind('.');
  // keep is the folder part plus the name up to its last dot: "/d/rose.pxf" gives 3 + 4 = 7, so
  // "/d/rose.colorways". A name with no dot, or whose only dot is its first character, is kept
  // whole, so "/d/.x" gives "/d/.x.colorways".
  const std::size_t keep = designPath.size() - name.size() + (dot == std::string_view::npos || dot == 0 ? name.size() : dot);
  return std::string(designPath.substr(0, keep)) + std::string(kExtension);
}

bool hasColourway(int index, std::size_t count) {
  // Every negative index and index 0 pass, even when count is 0, and a positive index must be
  // below count.
  return index < 0 || static_cast<std::size_t>(index) < count || (index == 0 && count == 0);
}

Result<std::vector<PxfColorway>> parseColourways(std::string_view text, const std::vector<PxfChannel>& channels,
                                                 std::string_view fileName) {
  // A UTF-8 byte order mark at the start is skipped.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<PxfColorway> colourways;
  std::vector<bool> given;
  std::optional<LabToRgb> lab;
  std::size_t lineNumber = 0;
  // lineNumber is captured by reference, so a refusal names the line being parsed when it is
  // raised.
  auto refuse = [&](const std::string& reason) {
    return Error{fillTextPattern(kColourwayLineText, {fileName, std::to_string(lineNumber), reason})};
  };
  // The colourway before a new one, or at the end, must have given every ink channel; the
  // ground (channel 0) may be left to the fabric.
  auto finishColourway = [&]() -> std::optional<Error> {
    if (colourways.empty()) return std::nullopt;
    // A missing ground colour becomes fabric white, but each ink channel must be given, and the
    // first missing one is named.
    if (!channels.empty() && !given[0]) colourways.back().colors[0] = fabricWhite();
    for (std::size_t i = 1; i < channels.size(); ++i) {
      if (given[i]) continue;
      return Error{
          fillTextPattern(kColourwayIncompleteText, {fileName, colourways.back().name, channelLabel(channels, i)})};
    }
    return std::nullopt;
  };

  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line need not end with "\n", and min keeps the removal within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimmed(line);
    // Skipped lines still count toward line numbers.
    if (line.empty() || line.front() == ';' || isCommentWithHash(line)) continue;

    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      // rfind makes only a "]" at the very end close the name, so "[a]b]" names "a]b".
      if (close == std::string_view::npos || close != line.size() - 1) return refuse("a colourway name must end with ]");
      const std::string_view name = trimmed(line.substr(1, close - 1));
      if (name.empty()) return refuse("a colourway has no name");
      if (name.size() > kMaxNameBytes) return refuse("a colourway name is longer than 255 bytes");
      // The previous colourway is checked when the next header appears, before the count limit is
      // checked.
      if (std::optional<Error> unfinished = finishColourway()) return *unfinished;
      if (colourways.size() == kMaxColourways) return refuse("more than 100 colourways");
      // Each colourway holds one default colour per channel until its line is given.
      colourways.push_back({std::string(name), std::vector<ColorwayColor>(channels.size())});
      given.assign(channels.size(), false);
      continue;
    }

    // The last "=" splits the line, so a channel name that contains "=" still resolves.
    const std::size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) return refuse("\"" + std::string(line) + "\" is neither [colourway] nor channel = colour");
    if (colourways.empty()) return refuse("a colour before the first colourway's [name]");
    const std::string_view reference = trimmed(line.substr(0, equals));
    const std::optional<std::size_t> channel = findChannel(channels, reference);
    if (!channel) return refuse("the design has no channel \"" + std::string(reference) + "\"");
    if (given[*channel])
      return refuse("channel " + channelLabel(channels, *channel) + " is given twice in colourway \"" +
                    colourways.back().name + "\"");
    Result<ColorwayColor> colour = parseColour(trimmed(line.substr(equals + 1)), lab);
    if (!colour) return refuse(colour.error());
    colourways.back().colors[*channel] = std::move(colour.value());
    given[*channel] = true;
  }
  // The last colourway is checked once the text ends.
  if (std::optional<Error> unfinished = finishColourway()) return *unfinished;
  return colourways;
}

Status attachColourways(const std::string& designPath, ImageSource& source) {
  const std::string path = colourwayFilePath(designPath);
  int systemError = 0;
  Result<std::vector<std::uint8_t>> bytes = ReadRegularFile(path, kMaxColourwayFileBytes, &systemError);
  if (!bytes) {
    // A missing file, or a path through something that is not a folder, means no colourways.
    if (systemError == ENOENT || systemError == ENOTDIR) return {};  // the design has no colourways
    return Error{bytes.error()};
  }
  const std::string_view fileName = fileNameOf(path);
  // A colourways file is refused for a design with no channel samples, before it is parsed.
  if (source.layout.channelSamples.empty()) return Error{fillTextPattern(kColourwaysWithoutInksText, {fileName})};
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  Result<std::vector<PxfColorway>> colourways = parseColourways(text, source.info.channels, fileName);
  if (!colourways) return Error{colourways.error()};
  // A file of comments only leaves the design unchanged.
  if (colourways->empty()) return {};
  source.info.colorways = std::move(colourways.value());
  // A design of inks with colourways is a design of channels, whatever its inks were
  // called; a grey or RGB picture stays one, its spot channels recoloured over it.
  if (source.layout.model == SampleModel::Subtractive) source.info.imageType = kPxfTypeMultiChannel;
  // The first colourway is shown by default.
  showColourway(source, 0);
  return {};
}

void showColourway(ImageSource& source, std::size_t index) {
  // index must name an existing colourway.
  const std::vector<ColorwayColor>& colours = source.info.colorways[index].colors;
  SampleLayout& layout = source.layout;
  if (colours.empty()) return;
  layout.groundColour = {colours[0].red, colours[0].green, colours[0].blue};
  // Colour c goes to channelColours[c - 1], and colours past the layout's ink colours are skipped.
  for (std::size_t c = 1; c < colours.size() && c - 1 < layout.channelColours.size(); ++c)
    layout.channelColours[c - 1] = {colours[c].red, colours[c].green, colours[c].blue};
}

}  // namespace platform::pxf
