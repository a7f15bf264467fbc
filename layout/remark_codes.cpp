// The "$" codes of remark lines: the job's calibration, printer and image facts printed
// under or above an image.

#include <cstdio>
#include <string>

#include "layout/layout_writer.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/text_numbers.h"

namespace {

// The most bytes an expanded remark keeps. The cut is made once, after all codes are expanded, at
// a character boundary.
constexpr std::size_t kMaxPrintedRemark = 511;

// Pads to two digits: 7 gives "07", and larger values print in full.
std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string intentText(int intent) {
  // Intents 0 to 3 are named; any other value adds nothing.
  switch (intent) {
    case 0: return " (Perceptual)";
    case 1: return " (Relative)";
    case 2: return " (Saturation)";
    case 3: return " (Absolute)";
    default: return "";
  }
}

std::string renderingText(const LayoutObject& object, const LayoutView& view, const LayoutCalibration& calibration) {
  const std::string icc = " - ICC" + intentText(calibration.renderingIntent);
  // Images with colourways and spot channels print by their overlay.
  if (!object.colorwayNames.empty() && !object.channelNames.empty() && !view.EngravingMode) {
    std::string text = object.rendering == 1 ? " - Photo" : object.rendering == 2 ? icc : "";
    if (object.overlay == 0) text += " - Overlay Spectrum";
    if (object.overlay == 1) text += " - Overlay RGB";
    if (object.overlay == 2) text += " - Overlay Color Sum";
    return text;
  }
  // Other images, and every image in engraving mode, show the rendering alone; Paint is named only
  // here.
  switch (object.rendering) {
    case 0: return " - Paint";
    case 1: return " - Photo";
    case 2: return icc;
    default: return "";
  }
}

std::string transparentText(const LayoutCalibration& calibration) {
  if (!calibration.transparentInk) return "";
  const TransparentInkSetting& ink = *calibration.transparentInk;
  static constexpr const char* kModes[] = {"MAX", "MAX_LIMITED", "INPUT_LIMITED", "EASY_LIMITED"};
  std::string mode;
  // Modes 0 to 3 print by name, and mode 4 prints the double penetration as a rounded percent: 128
  // gives 128 * 100 / 255 + 0.5, so 50. Any other mode leaves "mode=" empty.
  if (ink.limitationMode >= 0 && ink.limitationMode < 4) {
    mode = kModes[ink.limitationMode];
  } else if (ink.limitationMode == 4) {
    mode = "DOUBLE_PENETRATION (" + std::to_string(static_cast<int>(ink.doublePenetration * 100 / 255.0 + 0.5)) + ")";
  }
  return "Transparent: curve=" + platform::formatFixed(ink.curveValue, 0) + " mode=" + mode;
}

// A 16-bit value of the driver settings record, 0 when the record is too short.
int settingsWord(const std::vector<std::uint8_t>& settings, std::size_t offset) {
  // Read little-endian as signed: offset 52 needs a record of at least 54 bytes.
  return offset + 2 <= settings.size() ? platform::loadLE<std::int16_t>(settings, offset) : 0;
}

// The image's file name without folder and without everything from its first dot.
std::string_view bareImageName(std::string_view path) {
  std::string_view name = platform::fileNameOf(path);
  // "folder/photo.v2.tif" gives "photo".
  return name.substr(0, name.find('.'));
}

}  // namespace

std::string ExpandRemarkCodes(std::string_view line, const LayoutObject& object, const LayoutView& view,
                              const LayoutWriteContext& context, const std::tm& now) {
  const LayoutCalibration& calibration = context.calibration;
  const std::vector<std::uint8_t>& settings = context.driver.settings;
  std::string text;
  // Copies the line byte by byte; a "$" and the character after it are replaced by that code's
  // text.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '$') {
      text += line[i];
      continue;
    }
    if (++i >= line.size()) break;  // a "$" at the end is dropped
    switch (line[i]) {
      case 'C':
        text += calibration.name + renderingText(object, view, calibration);
        if (calibration.extraBlack != 0) text += " - Extrablack enabled";
        if (calibration.inkLimit != 0) text += " - Ink limit " + std::to_string(calibration.inkLimit) + "%";
        break;
      case 'D':
        // Byte 42 of the driver settings, or 0 when the record has 42 bytes or fewer.
        text += "Dotsize: " + std::to_string(settings.size() > 42 ? settings[42] : 0);
        break;
      case 'M': text += " " + context.driver.printingMode; break;
      case 'R':
        text += "Resx:" + std::to_string(settingsWord(settings, 52)) + " Resy:" + std::to_string(settingsWord(settings, 54));
        break;
      case 'T': text += transparentText(calibration); break;
      case 'c': text += std::to_string(object.bandColors.size()); break;
      case 'd': text += twoDigits(now.tm_mday); break;
      case 'e':
        text += platform::formatFixed(object.imageRepeatWidthMm, 2) + "-" + platform::formatFixed(object.imageRepeatHeightMm, 2);
        break;
      // tm_mon counts from 0, so January prints "01".
      case 'm': text += twoDigits(now.tm_mon + 1); break;
      case 'n': text += bareImageName(object.imagePath); break;
      case 'o': text += "Contrast: " + std::to_string(object.contrast); break;
      case 'p': text += context.driver.modelName; break;
      case 'r': text += platform::formatFixed(object.pixelsPerMm, 2); break;
      case 's': text += platform::formatFixed(object.imageWidthMm, 2) + "-" + platform::formatFixed(object.imageHeightMm, 2); break;
      case 't': text += twoDigits(now.tm_hour) + ":" + twoDigits(now.tm_min); break;
      case 'v': text += object.selectedColorwayName(); break;
      // tm_year counts from 1900.
      case 'y': text += std::to_string(now.tm_year + 1900); break;
      default: break;  // any other code is dropped with its letter
    }
  }
  // Because the cut follows expansion, a line full of long codes still ends within 511 bytes.
  return std::string(platform::cutAtCharBoundary(text, kMaxPrintedRemark));
}
