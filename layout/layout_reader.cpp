#include "layout/layout_reader.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "layout/page_script.h"
#include "layout/placeholder_block.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace {

using namespace object_options;
using layout_file::leadingInteger;
using layout_file::leadingNumber;
using platform::Error;

// A layout of 1000 full atlas pages stays well below this.
constexpr std::uintmax_t kMaxLayoutFileBytes = std::uintmax_t{256} << 20;
// The title line above the chips of an atlas page, which the page record leaves out.
constexpr double kAtlasTitleHeight = 6;
constexpr int kMissingLabelSize = 3;
// The option bit that images of files from before the options field get.
constexpr int kOptionsOfOldFiles = 0x400;
// Without a text measure at hand, a character is taken as wide as 0.6 of the text height.
constexpr double kCharacterWidthPerHeight = 0.6;

std::string failure(const char* text, std::string_view reason) { return std::string(text) + "\n" + std::string(reason); }

// The lines of the file without their line ends; an error for a line beyond the limit.
platform::Result<std::vector<std::string_view>> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > platform::kMaxLineLength) {
      return Error{"line " + std::to_string(lines.size() + 1) + " is longer than " +
                   std::to_string(platform::kMaxLineLength) + " characters"};
    }
    lines.push_back(line);
  }
  return lines;
}

// Lines the writer makes again from the page: a reader that kept them would write them twice.
bool isMadeByTheWriter(std::string_view keyword) {
  return keyword == layout_file::kJobType || keyword == layout_file::kJobLength ||
         keyword == page_script::kTextKeyword || keyword == page_script::kColourKeyword;
}

// Lines the writer makes from the page's settings, in its head or in every block.
bool isPageSetting(std::string_view keyword) {
  using namespace layout_file;
  return keyword == kBottomSpace || keyword == kWhiteManagement || keyword == kJobType || keyword == kJobLength ||
         keyword == kExtraBlack || keyword == kInkLimit || keyword == kColourProofing || keyword == kStretch;
}

bool isObjectRecord(std::string_view keyword) {
  return keyword == layout_file::kImage || keyword == layout_file::kColourPage || keyword == layout_file::kSquarePage ||
         keyword == layout_file::kSaturationPage || keyword == layout_file::kChartPage ||
         keyword == layout_file::kIsolatedText;
}

// The file as a whole: a layout file whose objects fit on one page.
platform::Status checkLayout(const std::vector<std::string_view>& lines) {
  bool magicSeen = false;
  int objects = 0;
  for (std::string_view line : lines) {
    const std::string_view keyword = layout_file::splitKeyword(line).keyword;
    if (keyword.empty()) continue;
    if (!magicSeen) {
      if (keyword.find(layout_file::kMagicTag) == std::string_view::npos)
        return Error{failure(kInvalidLayoutFormatText, "the file does not begin with a layout head")};
      magicSeen = true;
      continue;
    }
    if (isObjectRecord(keyword) && ++objects > LayoutView::kMaxObjects)
      return Error{failure(kTooManyLayoutObjectsText, "the file holds more object records")};
  }
  if (!magicSeen) return Error{failure(kInvalidLayoutFormatText, "the file is empty")};
  return {};
}

// Field i of a record, empty when the record is shorter.
std::string_view field(const std::vector<std::string_view>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::string_view{};
}
bool hasField(const std::vector<std::string_view>& fields, std::size_t i) { return i < fields.size(); }

int intField(const std::vector<std::string_view>& fields, std::size_t i, int missing = 0) {
  if (!hasField(fields, i)) return missing;
  return static_cast<int>(std::clamp<std::int64_t>(leadingInteger(fields[i]), INT32_MIN, INT32_MAX));
}
template <class Small>
Small smallField(const std::vector<std::string_view>& fields, std::size_t i, int missing = 0) {
  return static_cast<Small>(intField(fields, i, missing));
}
// Lengths beyond a kilometre are no layout's: they are held there. A length is taken as
// the writer will write it, so that the first reading agrees with every later one; "-0"
// is 0, which the writer's sums would write for it in one place and not in another.
double lengthField(const std::vector<std::string_view>& fields, std::size_t i) {
  const double value = leadingNumber(field(fields, i));
  if (!std::isfinite(value)) return 0;
  return layout_file::asWritten(std::clamp(value, -page_script::kMaxLength, page_script::kMaxLength)) + 0.0;
}

// The inverse of the writer's gamma factor, for factors below 0 too: a factor rounded to
// the nearest hundredth, so that every gamma reads back as itself.
int gammaOfFactor(double factor) {
  const double scaled = std::clamp(std::floor(factor * 100 + 0.5), -1e6, 1e6);
  const int d = static_cast<int>(scaled);
  return d <= 100 ? (d - 100) / 5 : (d - 100) / 20;
}

// The rendering code of field 17, older files' codes included.
void setRendering(LayoutObject& object, int code) {
  switch (code) {
    case 1: object.rendering = 0, object.overlay = 0; break;
    case 2:
    case 5: object.rendering = 0, object.overlay = 1; break;
    case 3: object.rendering = 0, object.overlay = 2; break;
    case 4: object.rendering = 1, object.overlay = 1; break;
    default:
      object.rendering = static_cast<std::uint8_t>((code & 0xFF) / 16);
      object.overlay = static_cast<std::uint8_t>((code >> 8) & 0xF);
      break;
  }
}

class Reader {
 public:
  Reader(LayoutView& view, const std::vector<std::string_view>& lines, std::string_view prefix,
         const LayoutReadHooks& hooks)
      : view_(view), lines_(lines), prefix_(prefix), hooks_(hooks) {}

  void run() {
    view_.DeleteAllObjects();
    view_.WhiteManagement = 0;
    bool magicSeen = false;
    for (next_ = 0; next_ < lines_.size();) {
      const std::size_t first = next_;
      const std::string_view raw = lines_[next_++];
      const layout_file::KeywordLine line = layout_file::splitKeyword(raw);
      if (line.keyword.empty()) continue;
      if (!magicSeen) {
        magicSeen = true;  // checked before
        continue;
      }
      record(raw, line);
      // Every line of a placeholder's block from its record on, as it was, with any
      // PageScript line a record took after it; the page's settings are the page's.
      if (placeholder_ != nullptr && !isPageSetting(line.keyword))
        for (std::size_t i = first; i < next_; ++i) placeholder_->placeholderBlock.lines.emplace_back(lines_[i]);
    }
    endBlock();
    // Lines after the last object; on a page of no object, where they are written after
    // the head, they are the head's.
    std::vector<std::string>& last = view_.ObjectCount() > 0 ? view_.KeptLines.after : view_.KeptLines.before;
    last.insert(last.end(), pending_.begin(), pending_.end());
    finish();
  }

 private:
  void record(std::string_view raw, const layout_file::KeywordLine& line) {
    const std::string_view keyword = line.keyword;
    if (isObjectRecord(keyword)) inHead_ = false;
    if (keyword == layout_file::kExtraBlack) {
      const auto fields = layout_file::splitFields(line.values);
      view_.ExtraBlack = intField(fields, 0);
      for (std::size_t i = 0; i < view_.ExtraBlackParams.size(); ++i) view_.ExtraBlackParams[i] = intField(fields, i + 1);
      view_.ExtraBlackOverride = true;
    } else if (keyword == layout_file::kInkLimit) {
      view_.InkLimit = intField(layout_file::splitFields(line.values), 0);
    } else if (keyword == layout_file::kColourProofing) {
      proofing(line.values);
    } else if (keyword == layout_file::kBottomSpace) {
      view_.BottomSpace = lengthField(layout_file::splitFields(line.values), 0);
    } else if (keyword == layout_file::kWhiteManagement) {
      view_.WhiteManagement = intField(layout_file::splitFields(line.values), 0);
    } else if (keyword == layout_file::kStretch) {
      const auto fields = layout_file::splitFields(line.values);
      view_.StretchX = lengthField(fields, 0);
      view_.StretchY = lengthField(fields, 1);
    } else if (keyword == layout_file::kImage) {
      image(line.values);
    } else if (keyword == layout_file::kOptColours) {
      bands(line.values);
    } else if (keyword == layout_file::kOptColoursCodes) {
      if (currentImage_ != nullptr) currentImage_->options |= kBandCodes;
    } else if (keyword == layout_file::kOptRemarks) {
      remark(line.values);
    } else if (keyword == layout_file::kColourPage) {
      atlasPage(line.values, ObjectKind::kAtlasPage);
    } else if (keyword == layout_file::kSquarePage) {
      atlasPage(line.values, ObjectKind::kSquarePage);
    } else if (keyword == layout_file::kSaturationPage) {
      atlasPage(line.values, ObjectKind::kSaturationPage);
    } else if (keyword == layout_file::kChartPage) {
      chartPage(line.values);
    } else if (keyword == layout_file::kIsolatedText) {
      isolatedText(line.values);
    } else if (keyword == layout_file::kDefine || keyword == layout_file::kEnd) {
      endBlock();
      inHead_ = false;
    } else if (!isMadeByTheWriter(keyword)) {
      keep(raw);
    }
  }

  // A line the workstation does not understand, kept as it was where the print server
  // reads it: after the records of the object of its block, in the head, or else before
  // the records of the next object (the lines of a block that made no object and those
  // between blocks); lines after the last object stay after it.
  void keep(std::string_view raw) {
    if (blockObject_ != nullptr) {
      blockObject_->keptLines.after.emplace_back(raw);
    } else if (inHead_) {
      view_.KeptLines.before.emplace_back(raw);
    } else {
      pending_.push_back(raw);
    }
  }

  // The object of the block: it takes the lines kept since the object before it, and ends
  // the block lines of a placeholder before it. (A record that makes no object is one of
  // those lines.)
  void took(LayoutObject* object) {
    if (object == nullptr) return;
    endPlaceholder();
    blockObject_ = object;
    object->keptLines.before.assign(pending_.begin(), pending_.end());
    pending_.clear();
  }

  // The band and remark records of an image are those of its block.
  void endBlock() {
    endPlaceholder();
    blockObject_ = nullptr;
    currentImage_ = nullptr;
  }

  // A placeholder's block lines are read whole: they stand for the placeholder's place
  // and settings as they are now.
  void endPlaceholder() {
    if (placeholder_ == nullptr) return;
    PlaceholderBlock& block = placeholder_->placeholderBlock;
    // An image record names the image as the object does, inside the prefix's folder.
    if (placeholder_->placeholderOf == ObjectKind::kImage && !block.lines.empty())
      block.lines.front() = PlacedBlockLine(block.lines.front(), true, placeholder_->imagePath, 0, 0);
    block.x = placeholder_->x;
    block.y = placeholder_->y;
    block.settings = placeholder_->placeholderSettings();
    placeholder_ = nullptr;
  }

  // The profile's file name: the text after the path's last separator.
  void proofing(std::string_view path) {
    path = layout_file::cutAtLineBreak(path);
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A name that is no single file name is refused by the page; the profile then stays.
    (void)view_.SetProofingProfile(name.substr(0, LayoutView::kMaxProofingProfile));
  }

  // The PageScript line after a record, taken only when it is a TEXT line: older files
  // do not always have one there.
  std::optional<std::string_view> takeFollowingText() {
    if (next_ >= lines_.size()) return std::nullopt;
    const layout_file::KeywordLine following = layout_file::splitKeyword(lines_[next_]);
    if (following.keyword != page_script::kTextKeyword) return std::nullopt;
    ++next_;
    return following.values;
  }

  LayoutObject* add(std::unique_ptr<LayoutObject> object) {
    platform::Result<LayoutObject*> added = view_.AddObject(std::move(object));
    LayoutObject* placed = added ? *added : nullptr;  // the file was checked to fit
    took(placed);
    return placed;
  }

  // Field 1 is the image, fields 2 to 27 its settings (field 28 is the writer's own).
  void fillImage(LayoutObject& object, const std::vector<std::string_view>& f) {
    // Behind a prefix (an extraction folder) only the file name counts: the folder holds
    // plain names and nothing else may be reached through it.
    const std::string_view name = layout_file::cutAtLineBreak(field(f, 0));
    object.imagePath = prefix_.empty() ? std::string(name) : std::string(prefix_) + std::string(platform::fileNameOf(name));
    object.remarks.clear();
    object.colorway = smallField<std::int16_t>(f, 1);
    object.options = 0;
    object.bandWidth = view_.BlockWidth;
    object.bandHeight = view_.BlockHeight;
    // The file does not carry these band settings: the page's, as for a new image.
    object.bandRepeat = view_.RepeatFlag;
    object.bandLayerNumbers = view_.LayerNumbers;
    object.x = lengthField(f, 2);
    object.y = lengthField(f, 3);
    object.width = lengthField(f, 4);
    object.height = lengthField(f, 5);
    object.repeatWidth = lengthField(f, 6);
    object.repeatHeight = lengthField(f, 7);
    object.stepX = lengthField(f, 8);
    object.stepY = lengthField(f, 9);
    const double factor = leadingNumber(field(f, 10));
    object.gamma = std::isfinite(factor) ? gammaOfFactor(factor) : 0;
    object.contrast = intField(f, 11);
    object.brightness = intField(f, 12);
    object.rotation = smallField<std::int16_t>(f, 13);
    object.labelSize = intField(f, 14, kMissingLabelSize);
    object.options = hasField(f, 15) ? intField(f, 15) : object.options | kOptionsOfOldFiles;
    if (hasField(f, 16)) {
      setRendering(object, intField(f, 16));
    } else {
      object.rendering = hooks_.defaultRendering;
      object.overlay = hooks_.defaultOverlay;
    }
    object.raster.clear();
    object.curve.clear();
    for (auto [index, target] : {std::pair{std::size_t{17}, &object.raster}, std::pair{std::size_t{18}, &object.curve}}) {
      const std::string_view value = layout_file::cutAtFieldEnd(field(f, index));
      if (value != " ") *target = std::string(value);
    }
    object.useEmbeddedProfile = smallField<std::uint8_t>(f, 19);
    object.clipMask = smallField<std::uint8_t>(f, 20);
    object.layer = smallField<std::int16_t>(f, 21);
    object.cropX = intField(f, 22);
    object.cropY = intField(f, 23);
    object.cropWidth = intField(f, 24);
    object.cropHeight = intField(f, 25);
    object.erosion = smallField<std::uint8_t>(f, 26);
    object.cropEnabled = object.cropWidth != 0 && object.cropHeight != 0;
  }

  void image(std::string_view values) {
    currentImage_ = nullptr;
    bandsSeen_ = false;
    const auto f = layout_file::splitFieldsWithLeadingText(values, layout_file::kImageFieldCount);
    auto object = std::make_unique<LayoutObject>();
    fillImage(*object, f);
    if (object->y < 0 || object->x < 0 || object->width <= 0 || object->height <= 0) return;

    const std::string path = object->imagePath;
    platform::Result<LayoutObject*> imported =
        hooks_.importImage ? hooks_.importImage(path, std::move(object)) : Error{"no image import"};
    if (!imported) {
      // The object keeps its place and settings as a placeholder of the missing image,
      // which the writer writes back, so the image returns once its file reads again.
      auto missing = std::make_unique<LayoutObject>();
      fillImage(*missing, f);
      missing->placeholderOf = ObjectKind::kImage;
      missing->CreateMissingImageWindow(view_);
      currentImage_ = add(std::move(missing));
      placeholder_ = currentImage_;
    } else {
      currentImage_ = *imported;
      took(currentImage_);
      if (currentImage_->stepX < 0) currentImage_->stepX = currentImage_->imageStepXMm;
      if (currentImage_->stepY < 0) currentImage_->stepY = currentImage_->imageStepYMm;
    }
  }

  // The bands of the image record before; an image has one band record, a second one
  // would move it a second time.
  void bands(std::string_view values) {
    if (currentImage_ == nullptr || bandsSeen_) return;
    bandsSeen_ = true;
    const auto f = layout_file::splitFields(values);
    LayoutObject& object = *currentImage_;
    object.bandWidth = lengthField(f, 1);
    object.bandHeight = lengthField(f, 2);
    object.bandOogNotSigned = smallField<std::uint8_t>(f, 3);
    const std::string_view side = layout_file::cutAtFieldEnd(field(f, 0));
    if (side == "TOP") {
      object.options |= kBands | kBandTop;
    } else if (side == "BOTTOM") {
      object.options |= kBands | kBandBottom;
    } else if (side == "LEFT") {
      object.options |= kBands | kBandLeft;
    } else if (side == "RIGHT") {
      object.options |= kBands | kBandRight;
    }
    // The writer moved the image past the bands its options name, whatever words the
    // band record holds ("TOPBOTTOM" for two sides): exactly that is taken back.
    if (object.options & kBands) {
      if (object.options & kBandTop) object.y -= object.bandHeight;
      if (object.options & kBandLeft) object.x -= object.bandWidth;
    }
  }

  // One remark line of the image record before. The TEXT line the writer put after the
  // first one tells the text height, which the writer uses for every line. Together the
  // lines take back the block that remarks above the image added to its position: one
  // height for each line the writer writes again, and 1 mm for the block. The writer
  // writes no empty line and no line past the remark text's length, so those take no row.
  void remark(std::string_view rawLine) {
    std::optional<std::string_view> printed = takeFollowingText();
    if (currentImage_ == nullptr) return;
    LayoutObject& object = *currentImage_;
    const std::string_view line = layout_file::cutAtLineBreak(rawLine);
    if (line.empty()) return;
    const bool first = object.remarks.empty();
    char prefix[8];
    if (first) {
      const int printedHeight = printed ? intField(layout_file::splitFields(*printed), 3) : 0;
      const int height = printedHeight > 0 ? std::min(printedHeight, 99) : kDefaultRemarkHeight;
      std::snprintf(prefix, sizeof prefix, "#%02d#", height);
    }
    const std::string_view separator = first ? std::string_view(prefix) : std::string_view("\r\n");
    // At least one character of the line must fit for the writer to write it.
    if (object.remarks.size() + separator.size() >= LayoutObject::kMaxRemarkLength) return;
    object.remarks += separator;
    object.remarks += line.substr(0, LayoutObject::kMaxRemarkLength - object.remarks.size());
    object.options |= kRemarks;

    if (!(object.options & kRemarksAbove)) return;
    if (first) object.y -= 1;
    object.y -= RemarkTextHeight(object.remarks);
  }

  void atlasPage(std::string_view values, ObjectKind kind) {
    currentImage_ = nullptr;
    const auto f = layout_file::splitFields(values);
    auto object = std::make_unique<LayoutObject>();
    object->x = lengthField(f, 0);
    object->y = lengthField(f, 1);
    object->width = lengthField(f, 2);
    // The record gives the height of the chips; the title above them belongs to the object.
    object->height = lengthField(f, 3) + kAtlasTitleHeight;
    object->imageWidthMm = object->width;
    object->imageHeightMm = object->height;
    object->labelSize = intField(f, 6, kMissingLabelSize);
    const std::string code(layout_file::cutAtFieldEnd(field(f, 5)));
    const bool understood = object->CreateAtlasWindow(code, intField(f, 4), kind, view_);
    if (!understood) {
      object->CreateMissingImageWindow(view_);
    } else {
      object->atlasPage->codeFormat = intField(f, 7);
      object->atlasPage->secondCodeFormat = intField(f, 8);
    }
    // The page title says whether the chips were printed through the ICC profile.
    const std::optional<std::string_view> title = takeFollowingText();
    if (kind != ObjectKind::kSaturationPage && title && title->find("ICC") != std::string_view::npos)
      object->rendering = 2;
    LayoutObject* added = add(std::move(object));
    if (!understood) placeholder_ = added;
  }

  void chartPage(std::string_view values) {
    currentImage_ = nullptr;
    const auto f = layout_file::splitFieldsWithLeadingText(values, layout_file::kChartPageFieldCount);
    auto object = std::make_unique<LayoutObject>();
    object->imagePath = std::string(layout_file::cutAtLineBreak(field(f, 0)));
    object->x = lengthField(f, 1);
    object->y = lengthField(f, 2);
    object->width = lengthField(f, 3);
    object->height = lengthField(f, 4);
    object->chartGap = smallField<std::uint8_t>(f, 5);
    object->chartPage = smallField<std::uint8_t>(f, 6);
    object->labelSize = intField(f, 7, kMissingLabelSize);
    object->chartLabelsInside = smallField<std::uint8_t>(f, 8, 1);
    object->chartLabels = smallField<std::uint8_t>(f, 9, 1);
    object->imageWidthMm = object->width;
    object->imageHeightMm = object->height;
    if (fillChart(*object)) {
      object->CreateChartWindow(view_);
    } else {
      object->placeholderOf = ObjectKind::kChartPage;
      object->CreateMissingImageWindow(view_);
      placeholder_ = add(std::move(object));
      return;
    }
    add(std::move(object));
  }

  // The patches of the object's chart page; false when the chart does not read or has no
  // such page.
  bool fillChart(LayoutObject& object) {
    platform::Result<ColorChartFile> chart =
        hooks_.readChart ? hooks_.readChart(object.imagePath) : ReadColorChart(object.imagePath);
    if (!chart) return false;
    const std::size_t perPage = std::size_t{chart->record().columns()} * chart->record().rows();
    if (perPage == 0 || object.chartPage >= chart->pageCount()) return false;
    object.chartColumns = chart->record().columns();
    object.chartRows = chart->record().rows();
    object.chartTransposed = chart->record().columnOrder() ? 1 : 0;
    object.chartPatches.assign(perPage, ColorPatchRecord{});
    const std::size_t first = std::size_t{object.chartPage} * perPage;
    for (std::size_t i = 0; i < perPage && first + i < chart->patchCount(); ++i) {
      const ColorPatchRecord& patch = chart->patch(first + i);
      if (patch.present() && patch.kind() <= 5) object.chartPatches[i] = patch;
    }
    return true;
  }

  void isolatedText(std::string_view values) {
    currentImage_ = nullptr;
    // x, y, width, size, angle, alignment and the text, which keeps its commas.
    constexpr std::size_t kFields = 7;
    std::vector<std::string_view> f;
    std::string_view rest = values;
    while (f.size() + 1 < kFields) {
      const std::size_t comma = rest.find(',');
      if (comma == std::string_view::npos) break;
      f.push_back(rest.substr(0, comma));
      rest = rest.substr(comma + 1);
    }
    f.push_back(rest);

    auto object = std::make_unique<LayoutObject>();
    object->CreateTextData();
    object->x = lengthField(f, 0);
    object->y = lengthField(f, 1);
    const int size = std::clamp(intField(f, 3), 0, 1000);
    object->labelSize = size;
    object->height = size;
    const std::string alignment(layout_file::cutAtFieldEnd(field(f, 5)));
    const std::string text(layout_file::cutAtLineBreak(field(f, 6)));
    if (hooks_.measureText != nullptr) {
      // The file keeps no width of its own: the text takes the width its font gives it.
      int measured = 0;
      object->textData->Set(text.c_str(), size, intField(f, 4), alignment.c_str(), 0, "Arial", hooks_.measureText,
                            &measured);
      object->width = std::max(1, measured);
    } else {
      object->textData->Set(text.c_str(), size, intField(f, 4), alignment.c_str(), 0, "Arial");
      const double estimated =
          std::ceil(kCharacterWidthPerHeight * size * static_cast<double>(object->textData->text.size()));
      object->width = std::max({1.0, static_cast<double>(intField(f, 2)), estimated});
    }
    object->CreateTextWindow(view_);
    add(std::move(object));
  }

  void finish() {
    view_.SelectObject(nullptr, false);
    for (int i = 0; i < view_.ObjectCount(); ++i) {
      LayoutObject& object = *view_.Object(i);
      object.UpdateGeometry(view_);
      object.RequestReload();
    }
    if (view_.ObjectCount() > 0) view_.SelectObject(view_.Object(0), true);
  }

  LayoutView& view_;
  const std::vector<std::string_view>& lines_;
  std::string_view prefix_;
  const LayoutReadHooks& hooks_;
  std::size_t next_ = 0;
  // The image of the last object record of the block (null when that record made no
  // image): the band and remark records that follow belong to it.
  LayoutObject* currentImage_ = nullptr;
  bool bandsSeen_ = false;
  // Until the first block or object record, kept lines belong to the head.
  bool inHead_ = true;
  // The object of the current DEFINE ... END block, and the lines kept for the next object.
  LayoutObject* blockObject_ = nullptr;
  std::vector<std::string_view> pending_;
  // The placeholder whose block lines are being read.
  LayoutObject* placeholder_ = nullptr;
};

}  // namespace

platform::Status ReadLayoutText(LayoutView& view, std::string_view text, std::string_view folderPrefix,
                                const LayoutReadHooks& hooks) {
  platform::Result<std::vector<std::string_view>> lines = splitLines(text);
  if (!lines) return Error{failure(kInvalidLayoutFormatText, lines.error())};
  if (platform::Status checked = checkLayout(*lines); !checked) return checked;
  Reader(view, *lines, folderPrefix, hooks).run();
  return {};
}

platform::Status ReadLayoutFile(LayoutView& view, const std::string& path, std::string_view folderPrefix,
                                const LayoutReadHooks& hooks) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return Error{failure(kCannotOpenFileText, file.error())};
  std::istream& in = file->stream();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxLayoutFileBytes)
    return Error{failure(kInvalidLayoutFormatText, path + " is larger than a layout file can be")};
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) return Error{failure(kCannotOpenFileText, path)};
  return ReadLayoutText(view, text, folderPrefix, hooks);
}
