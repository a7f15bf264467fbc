#include "printsrv/composer/layout_reader.h"

#include <lcms2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_file_syntax.h"
#include "layout/page_script.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/composer_limits.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/image_object.h"
#include "printsrv/composer/separation_object.h"
#include "printsrv/composer/text_object.h"

namespace composer {
namespace {

using platform::Error;
using platform::Status;
namespace lf = layout_file;

constexpr int kMaxJobType = 7;          // 0 normal to 7, the layer jobs
constexpr int kMaxWhiteManagement = 5;  // the white-ink rules
// An IMAGE line holds at least the path and the fields up to the remap path; the last
// nine may be missing and then count as 0.
constexpr std::size_t kImageRequiredFields = 19;
// Integers of an IMAGE line that only steer conversions are taken within this range.
constexpr std::int64_t kIntegerFieldRange = 1'000'000'000;
// Far above any proofing profile a printer needs.
constexpr std::size_t kMaxProofingProfileBytes = std::size_t{64} << 20;

// A path field of an IMAGE line; the writer writes a blank for none.
std::string optionalPath(std::string_view field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = field.find_last_not_of(" \t\r\n");
  return std::string(field.substr(first, last - first + 1));
}

int integerField(std::string_view field) {
  return static_cast<int>(std::clamp(lf::leadingInteger(field), -kIntegerFieldRange, kIntegerFieldRange));
}

// Millimetres to pixels or lines, truncated; the millimetres are within kMaxLengthMm and
// the resolution within kMaxResolution, so the result fits easily.
int toDots(double millimetres, double dotsPerMillimetre) { return truncateDots(millimetres * dotsPerMillimetre); }

std::uint8_t toByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0)); }

class Reader {
 public:
  explicit Reader(const LayoutReadOptions& options)
      : options_(options),
        xResolution_(options.xResolution),
        yResolution_(options.yResolution),
        dotsPerMmX_(options.xResolution / 25.4),
        dotsPerMmY_(options.yResolution / 25.4) {}

  Status ReadLine(std::string_view line, std::size_t lineNumber);
  LayoutPage TakePage();

 private:
  Error Malformed(const std::string& reason) const {
    return Error{FillQueueText(kLayoutLineText, {std::to_string(lineNumber_), reason})};
  }
  // What the tokenizer read in place of a value, held or skipped goes to the debug log.
  void LogNotes(const std::vector<std::string>& notes) const {
    for (const std::string& note : notes) LogPrintf("Layout file line %zu: %s\r\n", lineNumber_, note.c_str());
  }

  Status Stretch(std::string_view values);
  Status Image(std::string_view values);
  Status Colour(std::string_view values);
  // The colour a COLOR line gives by its type and values; `channels` of the calibration.
  void SetLineColour(D_LayoutObj_COLOR& patch, const page_script::ColourSpec& colour, std::size_t channels);
  Status Text(std::string_view values);
  // Checks an object's columns against the widest page before anything is allocated.
  Status CheckWidth(int x, int w) const;
  // Adds an object whose bottom edge (for the page extents) is `bottom`; `kept` is the
  // memory it keeps.
  Status Place(std::unique_ptr<D_LayoutObj> object, std::int64_t bottom, std::size_t kept);
  WarningMarkStyle MarkStyle();

  const LayoutReadOptions& options_;
  LayoutPage page_;
  std::size_t lineNumber_ = 0;
  double xResolution_;
  double yResolution_;
  double dotsPerMmX_;
  double dotsPerMmY_;
  bool hasJobLength_ = false;
  int markSwitch_ = 0;                                         // OPT_COLORS: nonzero keeps later Lab patches unmarked
  std::optional<std::pair<PixelValue, PixelValue>> markInks_;  // white and black
  std::unique_ptr<TextFont> font_;
  // The image objects made, which rename their source files only once the whole page
  // has been read.
  std::vector<D_LayoutObj_IMAGE*> images_;
  std::size_t keptBytes_ = 0;
  int minX_ = INT_MAX;
  int minY_ = INT_MAX;
};

Status Reader::ReadLine(std::string_view line, std::size_t lineNumber) {
  lineNumber_ = lineNumber;
  const lf::KeywordLine split = lf::splitKeyword(line);
  const std::string_view keyword = split.keyword;
  const std::string_view values = split.values;
  if (keyword.empty()) return {};
  const std::vector<std::string_view> fields = lf::splitFields(values);
  const std::string_view first = fields.empty() ? std::string_view{} : fields.front();

  if (keyword == lf::kBottomLeftOrigin) {
    page_.bottomLeftOrigin = true;
    LogPrintf("BOTTOM_LEFT_ORIGIN %d\r\n", 1);
  } else if (keyword == lf::kColourProofing) {
    const std::string path(lf::cutAtLineBreak(values));
    if (!path.empty()) {
      // The path comes from a layout another computer may have sent: read only a regular file.
      platform::Result<std::vector<std::uint8_t>> bytes = platform::ReadRegularFile(path, kMaxProofingProfileBytes);
      cmsHPROFILE profile =
          bytes ? cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size())) : nullptr;
      if (profile != nullptr) {
        page_.proofingProfile = std::shared_ptr<void>(profile, [](void* p) { cmsCloseProfile(p); });
      } else {
        LogPrintf("Proofing profile %s cannot be opened%s%s\r\n", path.c_str(), bytes ? "" : ": ",
                  bytes.error().c_str());
      }
    }
  } else if (keyword == lf::kBottomSpace) {
    const double space = lf::leadingNumber(first);
    if (space < 0 || space > kMaxLengthMm) return Malformed("the bottom space is out of range");
    page_.bottomSpace = space;
  } else if (keyword == lf::kWhiteManagement) {
    const std::int64_t value = lf::leadingInteger(first);
    if (value < 0 || value > kMaxWhiteManagement) return Malformed("unknown white management " + std::to_string(value));
    // A preview never separates colours, and it loads while the job's composer converts
    // through the same calibration on its worker: only the job's reader sets the value.
    if (!options_.context.preview) options_.context.calibration->SetWhiteManagement(static_cast<int>(value));
  } else if (keyword == lf::kJobType) {
    // The job type only selects the layers printed, and a driver that takes it has a rule
    // for every value (a type it does not know enables no channel): an unknown type is
    // passed on, not a reason to fail the job.
    page_.jobType = integerField(first);
    if (page_.jobType < 0 || page_.jobType > kMaxJobType)
      LogPrintf("Layout file line %zu: the job type %d is none of 0 to %d\r\n", lineNumber_, page_.jobType, kMaxJobType);
  } else if (keyword == lf::kJobLength) {
    const std::int64_t value = lf::leadingInteger(first);
    if (value < 0) return Malformed("the job length is negative");
    page_.jobLength = value;
    hasJobLength_ = true;
  } else if (keyword == lf::kStretch) {
    return Stretch(values);
  } else if (keyword == lf::kImage || keyword == page_script::kColourKeyword || keyword == page_script::kTextKeyword ||
             keyword == lf::kIsolatedText) {
    if (page_.objects.size() >= kMaxObjects) return Malformed("the layout holds too many objects");
    if (keyword == lf::kImage) return Image(values);
    if (keyword == page_script::kColourKeyword) return Colour(values);
    return Text(values);
  } else if (keyword == lf::kOptColours) {
    markSwitch_ = fields.size() >= 4 && lf::leadingInteger(fields[3]) != 0 ? 1 : 0;
  }
  return {};
}

Status Reader::Stretch(std::string_view values) {
  const std::vector<std::string_view> fields = lf::splitFields(values);
  const double stretchX = fields.size() > 0 ? lf::leadingNumber(fields[0]) : 0;
  const double stretchY = fields.size() > 1 ? lf::leadingNumber(fields[1]) : 0;
  // A stretch always applies to the job's own resolution: a layout repeats its stretch
  // before every object, and it must not grow with each repetition.
  const double x = stretchX != 0 ? options_.xResolution * (1 + stretchX / 100) : xResolution_;
  const double y = stretchY != 0 ? options_.yResolution * (1 + stretchY / 100) : yResolution_;
  if (!(x >= kMinResolution && x <= kMaxResolution && y >= kMinResolution && y <= kMaxResolution)) {
    return Malformed("the stretch gives a resolution out of range");
  }
  xResolution_ = x;
  yResolution_ = y;
  dotsPerMmX_ = x / 25.4;
  dotsPerMmY_ = y / 25.4;
  return {};
}

Status Reader::CheckWidth(int x, int w) const {
  if (static_cast<std::int64_t>(x) + w > kMaxPageWidth) return Malformed("an object reaches beyond the widest page");
  return {};
}

Status Reader::Place(std::unique_ptr<D_LayoutObj> object, std::int64_t bottom, std::size_t kept) {
  keptBytes_ += kept;
  if (keptBytes_ > kMaxObjectMemory) return Malformed("the layout's objects need too much memory");
  minX_ = std::min(minX_, std::max(object->x, 0));
  minY_ = std::min(minY_, std::max(object->y, 0));
  page_.right = std::max(page_.right, static_cast<std::int64_t>(object->x) + object->w);
  page_.bottom = std::max(page_.bottom, bottom);
  page_.objects.push_back(std::move(object));
  return {};
}

Status Reader::Image(std::string_view values) {
  const std::vector<std::string_view> fields = lf::splitFieldsWithLeadingText(values, lf::kImageFieldCount);
  if (fields.size() < kImageRequiredFields) {
    return Malformed("an IMAGE line has " + std::to_string(fields.size()) + " of its 28 fields");
  }
  auto field = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view{}; };
  // x, y, tile width and height, total width and height, shifts.
  double mm[8];
  for (std::size_t i = 0; i < 8; ++i) {
    mm[i] = lf::leadingNumber(fields[2 + i]);
    if (std::fabs(mm[i]) > kMaxLengthMm) return Malformed("an IMAGE value is out of range");
  }
  const auto [xMm, yMm, tileWMm, tileHMm, totalWMm, totalHMm, shiftXMm, shiftYMm] = mm;
  if (xMm < 0 || yMm < 0) return {};  // placed off the page: not printed
  if (tileWMm < 0 || tileHMm < 0 || totalWMm < 0 || totalHMm < 0) return Malformed("an image has a negative size");

  const int x = toDots(xMm, dotsPerMmX_);
  const int y = toDots(yMm, dotsPerMmY_);
  const int w = toDots(totalWMm, dotsPerMmX_);
  const int h = toDots(totalHMm, dotsPerMmY_);
  const int tileW = toDots(tileWMm, dotsPerMmX_);
  const int tileH = toDots(tileHMm, dotsPerMmY_);
  if (Status width = CheckWidth(x, w); !width) return width;

  const int shiftX = toDots(shiftXMm, dotsPerMmX_);
  const int shiftY = toDots(shiftYMm, dotsPerMmY_);

  // A separation calibration prints every image as one separation of it.
  const bool separation = options_.context.calibration->CalibrationModeByte() == devmode::kModeEngraving;
  std::unique_ptr<D_LayoutObj_IMAGE> image;
  if (separation) {
    image = std::make_unique<D_LayoutObj_SEP>(options_.context, x, y, w, h);
  } else {
    image = std::make_unique<D_LayoutObj_IMAGE>(options_.context, x, y, w, h);
  }
  ImageRequest request;
  request.path = std::string(fields[0]);
  request.colourway = integerField(fields[1]);
  request.gamma = lf::leadingNumber(fields[10]);
  request.contrast = integerField(fields[11]);
  request.brightness = integerField(fields[12]);
  request.rotation = integerField(fields[13]);
  request.colourFlags = integerField(field(16));
  request.patternPath = optionalPath(field(17));
  request.remapPath = optionalPath(field(18));
  request.useEmbeddedProfile = integerField(field(19)) != 0;
  request.clipMode = integerField(field(20));
  request.selectedLayer = integerField(field(21));
  request.cropX = integerField(field(22));
  request.cropY = integerField(field(23));
  request.cropWidth = integerField(field(24));
  request.cropHeight = integerField(field(25));
  request.erosion = integerField(field(26));
  request.preRip = integerField(field(27)) != 0;
  ImagePageSettings settings;
  settings.jobType = page_.jobType;
  settings.proofing = page_.proofingProfile.get();
  settings.xResolution = xResolution_;
  settings.yResolution = yResolution_;
  Status loaded =
      separation ? static_cast<D_LayoutObj_SEP&>(*image).Load(request, settings) : image->Load(request, settings);
  if (!loaded) return loaded;
  image->SetRepeat(tileW, tileH, shiftX, shiftY);
  // Measured from the bottom: the last repeat ends at the object's bottom edge. A
  // separation's repeat starts at its top-left corner whatever the origin.
  if (page_.bottomLeftOrigin && tileH > 0 && !separation) {
    const int offsetY = tileH - h % tileH;
    const int offsetX = offsetY != 0 && shiftX != 0 && h / tileH == 1 ? shiftX : 0;
    image->SetRepeatOffset(offsetY, offsetX);
    LogPrintf("ActivateBottomLeftOrigin y_offset=%d x_offset=%d\r\n", offsetY, offsetX);
  }
  // A separation's source file keeps its name.
  if (!separation) images_.push_back(image.get());
  // With a job length the page is one repeat long; the driver repeats it.
  const std::int64_t bottom = static_cast<std::int64_t>(y) + (hasJobLength_ ? image->RepeatSize().second : h);
  const std::size_t kept = sizeof(D_LayoutObj_IMAGE) + image->keptBytes();
  return Place(std::move(image), bottom, kept);
}

WarningMarkStyle Reader::MarkStyle() {
  // The symbol's colours are converted once; its size follows the resolution.
  if (!markInks_) {
    PixelValue white{}, black{};
    const ObjectContext& context = options_.context;
    if (context.preview) {
      white.fill(255);
    } else {
      const auto channels = static_cast<std::size_t>(context.bytesPerPixel);
      context.calibration->RgbToInks(255, 255, 255, std::span<std::uint8_t>(white.data(), channels));
      context.calibration->RgbToInks(0, 0, 0, std::span<std::uint8_t>(black.data(), channels));
    }
    markInks_.emplace(white, black);
  }
  return WarningMarkStyle::At(xResolution_, yResolution_, markInks_->first, markInks_->second);
}

void Reader::SetLineColour(D_LayoutObj_COLOR& patch, const page_script::ColourSpec& colour, std::size_t channels) {
  const std::vector<page_script::Number>& v = colour.values;
  switch (colour.type) {
    case page_script::ColourType::kSpot:
    case page_script::ColourType::kChannel:
      patch.SetInks(page_script::inkValuesFor(colour, channels));
      break;
    case page_script::ColourType::kRgb:
      patch.SetRgb(toByte(v[0].value), toByte(v[1].value), toByte(v[2].value));
      break;
    case page_script::ColourType::kRgbIcc:
      patch.SetRgbProfile(toByte(v[0].value), toByte(v[1].value), toByte(v[2].value));
      break;
    case page_script::ColourType::kLab:
      patch.SetLab(static_cast<float>(v[0].value), static_cast<float>(v[1].value), static_cast<float>(v[2].value),
                   markSwitch_);
      break;
  }
}

Status Reader::Colour(std::string_view values) {
  const auto channels = static_cast<std::size_t>(options_.context.calibration->ChannelCount());
  platform::Result<page_script::ColourReading> parsed = page_script::readColourValues(values, channels);
  if (!parsed) return Malformed(parsed.error());
  LogNotes(parsed->notes);
  const page_script::ColourItem& item = parsed->item;
  const int x = toDots(item.x.value, dotsPerMmX_);
  const int y = toDots(item.y.value, dotsPerMmY_);
  const int w = toDots(item.width.value, dotsPerMmX_);
  const int h = toDots(item.height.value, dotsPerMmY_);
  if (w < 0 || h < 0) return Malformed("a colour patch has a negative size");
  if (Status width = CheckWidth(x, w); !width) return width;

  auto patch = std::make_unique<D_LayoutObj_COLOR>(options_.context, MarkStyle(), x, y, w, h);
  // An unknown colour type leaves the patch without a colour of its own.
  if (parsed->coloured) SetLineColour(*patch, item.colour, channels);
  // A named colour of the calibration's spot chart replaces the values of the line.
  if (!item.name.empty()) {
    std::array<float, 12> spot{};
    switch (options_.context.calibration->GetSpotColor(item.name, spot)) {
      case 1:
        patch->SetRgb(toByte(spot[0]), toByte(spot[1]), toByte(spot[2]));
        break;
      case 2:
        patch->SetLab(spot[0], spot[1], spot[2], markSwitch_);
        break;
      case 5: {
        std::array<std::uint8_t, 12> inks{};
        std::transform(spot.begin(), spot.end(), inks.begin(), [](float value) { return toByte(value); });
        patch->SetInks(inks);
        break;
      }
      default:
        break;
    }
  }
  const std::int64_t bottom = static_cast<std::int64_t>(y) + h;
  return Place(std::move(patch), bottom, sizeof(D_LayoutObj_COLOR));
}

Status Reader::Text(std::string_view values) {
  platform::Result<page_script::TextReading> parsed = page_script::readTextValues(values);
  if (!parsed) return Malformed(parsed.error());
  LogNotes(parsed->notes);
  const page_script::TextItem& item = parsed->item;
  // The box is given along and across the text; a turned text lies along the page's y axis.
  const bool sideways = D_LayoutObj_TEXT::QuarterTurns(item.angle) % 2 == 1;
  const int along = toDots(item.width.value, sideways ? dotsPerMmY_ : dotsPerMmX_);
  const int across = toDots(item.size.value, sideways ? dotsPerMmX_ : dotsPerMmY_);
  if (along < 0 || across < 0) return Malformed("a text has a negative size");
  const int x = toDots(item.x.value, dotsPerMmX_);
  const int y = toDots(item.y.value, dotsPerMmY_);

  if (!font_) {
    platform::Result<std::unique_ptr<TextFont>> font = TextFont::Open(options_.fontPath);
    if (!font) return Error{font.error()};
    font_ = std::move(font).value();
  }
  auto text = std::make_unique<D_LayoutObj_TEXT>(options_.context, x, y, along, across);
  if (Status drawn = text->Render(*font_, item.text, item.angle, item.alignment, xResolution_ / yResolution_); !drawn) {
    return Malformed(drawn.error());
  }
  if (Status width = CheckWidth(text->x, text->w); !width) return width;
  const std::int64_t bottom = static_cast<std::int64_t>(y) + text->h;
  const std::size_t kept = sizeof(D_LayoutObj_TEXT) + text->keptBytes();
  return Place(std::move(text), bottom, kept);
}

LayoutPage Reader::TakePage() {
  for (D_LayoutObj_IMAGE* image : images_) image->RenameSourceAfterwards(options_.rename);
  page_.xResolution = xResolution_;
  page_.yResolution = yResolution_;
  if (!page_.objects.empty()) {
    page_.minX = minX_;
    page_.minY = minY_;
  }
  return std::move(page_);
}

}  // namespace

platform::Result<LayoutPage> ReadLayoutPage(std::string_view path, const LayoutReadOptions& options) {
  int errorNumber = 0;
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(std::string(path), &errorNumber);
  // A missing layout keeps the system's own text; any other refusal says why. The open
  // leaves the error number 0 for a file that is there but not a plain file.
  if (!file && errorNumber == ENOENT) return Error{std::string(kLayoutNotFound)};
  if (!file) {
    const std::string reason = errorNumber != 0 ? std::strerror(errorNumber) : "not a regular file";
    return Error{FillQueueText(kLayoutNotOpenedText, {path, reason})};
  }
  std::istream& in = file->stream();
  Reader reader(options);
  platform::TextLineReader lines(in);
  std::string line;
  while (lines.next(line)) {
    if (Status status = reader.ReadLine(line, lines.lineNumber()); !status) return Error{status.error()};
  }
  if (lines.tooLong()) {
    return Error{FillQueueText(kLayoutLineText, {std::to_string(lines.lineNumber() + 1), kLayoutLineTooLongText})};
  }
  if (in.bad()) return Error{std::string(kLayoutUnreadableText)};
  return reader.TakePage();
}

}  // namespace composer
