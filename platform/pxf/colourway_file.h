#pragma once
// Colourways of a design, kept beside it. The design formats carry none, so the
// workstation keeps them in a text file of its own next to the design, named like it with
// the extension ".colorways" (Roses.tif and Roses.psd both take Roses.colorways):
//
//   # comments start with # or ;
//   [Spring]
//   Ground = rgb 250 246 232
//   Petals = lab 45 62 28
//   #2     = rgb 20, 90, 40
//
// Each colourway is a block that starts with its name in brackets and gives every ink
// channel of the design one colour: the channel by its name (letter case aside) or by
// its number "#n", then "rgb" with red, green and blue 0 to 255, or "lab" with L 0 to 100
// and a, b -128 to 127 (numbers with a decimal point, separated by spaces or commas).
// Channel #0, "Ground", is the fabric under the inks: a colourway may give it a colour,
// else it stays white; the file's first ink is #1. Blank lines, spaces around the parts,
// CR LF and a leading byte-order mark are taken as they come. A file that names a
// channel the design lacks, leaves an ink out or gives a channel twice is refused with
// the line and the reason.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/image_source.h"
#include "platform/result.h"

namespace platform::pxf {

// Why a colourway file does not fit its design, the file's name first: the reasons
// PXF_Open gives (platform/text_pattern.h). A file that cannot be read gives the reason
// of platform/regular_file.h.
inline constexpr std::string_view kColourwayLineText = "<colourway file> line <n>: <reason>";
inline constexpr std::string_view kColourwayIncompleteText =
    "<colourway file>: colourway \"<colourway>\" gives no colour for channel <channel>";
inline constexpr std::string_view kColourwaysWithoutInksText =
    "<colourway file>: colourways recolour the ink channels of a design, and this image has none";
inline constexpr std::array kColourwayFileReasons{kColourwayLineText, kColourwayIncompleteText,
                                                  kColourwaysWithoutInksText};

// Largest colourway file read, and most colourways it may hold (the object's menu offers
// a command for each).
inline constexpr std::size_t kMaxColourwayFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxColourways = 100;

// The colourway file of the design at `designPath`.
std::string colourwayFilePath(std::string_view designPath);

// Whether a design with `count` colourways has colourway `index` (counted from 0, as the
// operator sees them numbered in the new jobs list). Colourway 0 of a design without
// colourways is what a layout gives every image, so that design prints its own colours;
// a negative index asks for them.
bool hasColourway(int index, std::size_t count);

// The colourways written in `text` for a design with `channels`, one colour a channel in
// the channels' order. `fileName` stands before the reason of a refusal.
Result<std::vector<PxfColorway>> parseColourways(std::string_view text, const std::vector<PxfChannel>& channels,
                                                 std::string_view fileName);

// Gives the opened design `source` the colourways of its colourway file, when it has one:
// the image becomes multi-channel and reads as colourway 0. A file that cannot be read or
// does not match the design, or colourways for an image whose channels are no inks, are
// refused with the reason.
Status attachColourways(const std::string& designPath, ImageSource& source);

// The display colours of colourway `index` become the colours the channels show in.
void showColourway(ImageSource& source, std::size_t index);

}  // namespace platform::pxf
