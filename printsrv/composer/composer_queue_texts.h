#pragma once
// The texts the raster composer gives the print server for the job's queue record: what it
// loads, and why a layout or one of its objects cannot be printed.

#include <array>
#include <string_view>

#include "foundation/records/queue_texts.h"
#include "platform/pxf/image_reasons.h"
#include "printsrv/composer/layout_reader.h"

namespace composer {

// Progress while the layout's objects load.
inline constexpr std::string_view kLoadingText = "Loading <file>";
inline constexpr std::string_view kLoadingColourwayText = "Loading <file> [<colourway>]";
inline constexpr std::string_view kComputeClipMaskText = "Compute clipmask of <path>";
inline constexpr std::string_view kRotatingText = "Rotating <file>";
inline constexpr std::string_view kRotatingHalfTurnText = "Rotating 180 <file>";
inline constexpr std::string_view kRotatingBandText = "Rotating <angle> <file> (band <n>/<m>)";

// The layout as a whole.
inline constexpr std::string_view kLayoutLineText = "Layout file line <n>: <reason>";
inline constexpr std::string_view kLayoutLineTooLongText = "the line is longer than 1 MiB";
inline constexpr std::string_view kLayoutUnreadableText = "The layout file cannot be read";
// The layout file is there but cannot be opened: no permission, or not a plain file.
inline constexpr std::string_view kLayoutNotOpenedText = "Cannot open the layout file <path>: <reason>";
inline constexpr std::string_view kResolutionOutOfRangeText = "The resolution is out of range";
inline constexpr std::string_view kCalibrationChannelsText = "The calibration has <n> ink channels";
inline constexpr std::string_view kBandsOutOfRangeText = "The colour band settings are out of range";
inline constexpr std::string_view kNoPrintableAreaText = "The layout has no printable area";
inline constexpr std::string_view kPageTooLargeText = "The page is too large to print";
inline constexpr std::string_view kNoWorkerText = "The composer cannot start its worker";

// One image of the layout.
inline constexpr std::string_view kImageNotFoundText = "<file> not found";
inline constexpr std::string_view kImageUnreadableText = "<file> cannot be read: <reason>";
// The page holds more pictures at once than the print server keeps open (<n>).
inline constexpr std::string_view kTooManyPicturesText = "<file>: more than <n> pictures are open";
inline constexpr std::string_view kClipMaskFailedText = "Clip mask of <file> failed: <reason>";
inline constexpr std::string_view kRotationFailedText = "Rotation of <file> failed: <reason>";
inline constexpr std::string_view kTooManyLayersText = "<file>: Number of layers out of limit";
inline constexpr std::string_view kPreRipRefusedText = "Pre-rip of <file> failed: <reason>";
inline constexpr std::string_view kDamagedRowText = "<file>: picture row <n> is damaged";
inline constexpr std::string_view kColourwayMissingText = "Colourway <n> not found: <colourway file> has <m>";
inline constexpr std::string_view kColourCalibrationUnfinishedText =
    "Calibration <calibration>: its colour calibration is not finished";
inline constexpr std::string_view kPatternNotFoundText = "Pattern <pattern> not found";
inline constexpr std::string_view kPatternUnreadableText = "Pattern <reason>";
// A channel design's level remap file; <file> is its name, <reason> one of the remap reasons
// below or the system's reason the file cannot be opened.
inline constexpr std::string_view kRemapNotFoundText = "Remap <file> not found";
inline constexpr std::string_view kRemapUnreadableText = "Remap <file>: <reason>";
inline constexpr std::string_view kRemapNotFlatReason = "its first line does not begin with FLAT";
inline constexpr std::string_view kRemapHeadTooLongReason = "its first line is longer than 1 MiB";
inline constexpr std::string_view kRemapShortReason = "it holds fewer than 1024 bytes after its first line";
inline constexpr std::string_view kNoChannelText = "<file> has no channel <n>";
inline constexpr std::string_view kSeparationWithoutPatternText = "<file>: a separation needs a pattern";
inline constexpr std::string_view kSingleLevelPatternText = "Pattern <pattern> has a single level";

// The layout's texts.
inline constexpr std::string_view kFontEngineText = "The font engine cannot start (FreeType error <n>)";
inline constexpr std::string_view kFontMissingText =
    "Font \"Liberation Sans\" not found: <file> (install the package fonts-liberation)";
inline constexpr std::string_view kFontUnusableText = "The font file <file> is not a usable outline font";
inline constexpr std::string_view kTextSizeText = "The text size <n> cannot be set (FreeType error <m>)";
inline constexpr std::string_view kTextTooHighText = "The text \"<text>\" is too high (<n> pixels)";

inline constexpr std::array kComposerQueueTexts{
    kLoadingText,          kLoadingColourwayText,  kComputeClipMaskText,       kRotatingText,
    kRotatingHalfTurnText, kRotatingBandText,      kLayoutLineText,            kLayoutNotFound,
    kLayoutUnreadableText, kLayoutNotOpenedText,   kResolutionOutOfRangeText, kCalibrationChannelsText,
    kBandsOutOfRangeText,  kNoPrintableAreaText,   kPageTooLargeText,         kNoWorkerText,
    kImageNotFoundText,    kImageUnreadableText,   kTooManyPicturesText,      kClipMaskFailedText,
    kRotationFailedText,   kTooManyLayersText,
    kPreRipRefusedText,    kDamagedRowText,        kColourwayMissingText,  kColourCalibrationUnfinishedText,
    kPatternNotFoundText,  kPatternUnreadableText, kRemapNotFoundText,         kRemapUnreadableText,
    kNoChannelText,        kSeparationWithoutPatternText,
    kSingleLevelPatternText, kFontEngineText,      kFontMissingText,           kFontUnusableText,
    kTextSizeText,         kTextTooHighText,
};

// The image layer's reasons that a picture's refusal carries and the manual explains one by
// one: "<file> cannot be read: the TIFF file is cut short".
inline constexpr QueueReasonTable kComposerReasonTables[] = {
    {"composer", kImageUnreadableText, platform::pxf::kImageReasonTexts},
};

}  // namespace composer
