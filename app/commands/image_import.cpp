/*
 * Turns an image file's description into a layout object. ImportImage opens the file through the
 * image layer and applies any crop box. It copies the geometry and names, and refuses an x step
 * whose repeat is too large. For a new object it fills the placement and defaults from the page
 * and the settings. Colour band options are dropped when the image has neither palette nor
 * channels, and the embedded profile and the white and glossy layer uses are taken only when the
 * calibration and the driver allow. After the image is closed, the tone curve and geometry are
 * rebuilt and the object is placed (when new), given its window and handed to the page.
 */
#include "app/commands/image_import.h"

#include <lcms2.h>

#include <cmath>
#include <numeric>

#include "platform/byte_order.h"
#include "platform/pxf/pxf.h"

namespace {

using platform::Error;

// Bits of an object's options that need palette colours or spot channels.
constexpr int kColourBandBits = object_options::kBands | object_options::kBandCodes;
// Options an image allows: colour bands, colour codes and remarks; remarks only without
// palette and channels.
constexpr int kAllOptions = object_options::kBands | object_options::kBandCodes | object_options::kRemarks;
// Allowed options when the image has neither palette nor channels.
constexpr int kRemarksOnly = object_options::kRemarks;
// Names past these counts are dropped, not refused: an image with 250 colourways keeps its first
// 200.
constexpr std::size_t kMaxColourwayNames = 200;
constexpr std::size_t kMaxChannelNames = 64;
constexpr std::size_t kMaxNameLength = 63;

// Deleter for the unique_ptr, so every early return after PXF_Open closes the image.
struct ImageCloser {
  void operator()(PxfImage* image) const { PXF_Close(image); }
};

// With no capability function set, every capability reads as absent (0).
int Caps(const ImageImportSettings& settings, int mask) { return settings.driverCaps ? settings.driverCaps(mask) : 0; }

// A name cut to the object's 63 bytes at a character boundary.
std::string FittedName(std::string_view name) { return std::string(platform::cutAtCharBoundary(name, kMaxNameLength)); }

// The description Little CMS gives the profile; empty when the bytes are no profile.
std::string ProfileDescription(const std::vector<std::uint8_t>& bytes) {
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (profile == nullptr) return {};
  char text[256] = {};
  // The buffer is zeroed first, so a profile without a description gives an empty string.
  cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
  cmsCloseProfile(profile);
  return text;
}

// The image's size, repeat and step in millimetres.
void TakeGeometry(LayoutObject& object, const PxfImageInfo& info) {
  double xResolution = info.xResolution, yResolution = info.yResolution;
  // Both axes fall back together when either is missing: 300 by 0 becomes 10 by 10 pixels per mm,
  // and no division is by zero.
  if (xResolution <= 0 || yResolution <= 0) xResolution = yResolution = kDefaultPixelsPerMm;
  object.pixelsPerMm = xResolution;
  // 2000 pixels at 10 pixels per mm give 200 mm.
  object.imageWidthMm = info.width / xResolution;
  object.imageHeightMm = info.height / yResolution;
  object.imageStepXMm = info.repeatStepX / xResolution;
  object.imageStepYMm = info.repeatStepY / yResolution;
  // The step is always taken; the repeat size only when the image declares a repeat, otherwise 0.
  const bool repeat = info.repeatKind == kPxfRepeatPresent;
  object.imageRepeatWidthMm = repeat ? info.repeatWidth / xResolution : 0;
  object.imageRepeatHeightMm = repeat ? info.repeatHeight / yResolution : 0;
}

void TakeNames(LayoutObject& object, const PxfImageInfo& info) {
  object.colorwayNames.clear();
  for (std::size_t i = 0; i < info.colorways.size() && i < kMaxColourwayNames; ++i)
    object.colorwayNames.push_back(FittedName(info.colorways[i].name));
  object.channelNames.clear();
  for (std::size_t i = 0; i < info.channels.size() && i < kMaxChannelNames; ++i) {
    const std::string& name = info.channels[i].name;
    // An unnamed channel takes "#" and its index: channel 3 becomes "#3".
    object.channelNames.push_back(name.empty() ? "#" + std::to_string(i) : FittedName(name));
  }
  // An index outside the new names, including any index when there are none, falls back to 0.
  if (object.colorway < 0 || static_cast<std::size_t>(object.colorway) >= object.colorwayNames.size())
    object.colorway = 0;
}

// A new object's placement and settings: the image's own size and repeat, fitted to the
// page's width (with the page's colour bands when they show), and the workstation's and
// the calibration's defaults.
void SetUpNewObject(LayoutObject& object, const PxfImageInfo& info, const LayoutView& page,
                    const ImageImportSettings& settings) {
  object.x = object.y = 0;
  object.colorway = 0;
  object.width = object.imageWidthMm;
  object.height = object.imageHeightMm;
  object.stepX = object.imageStepXMm;
  object.stepY = object.imageStepYMm;
  object.repeatWidth = object.imageRepeatWidthMm;
  object.repeatHeight = object.imageRepeatHeightMm;

  const double available = page.PageWidth - object.x;
  // An image or repeat wider than the page makes the repeat the page's width: page 1600, image
  // 1800 and no repeat give a repeat of 1600.
  if (object.width > available || object.repeatWidth > available) object.repeatWidth = available;
  const double left = page.BandSizeLeft != 0 ? double(page.BandSizeLeft) + page.BandSpaceLeft : 0;
  const double right = page.BandSizeRight != 0 ? double(page.BandSizeRight) + page.BandSpaceRight : 0;
  double extent = object.repeatWidth != 0 ? object.repeatWidth : object.width;
  if (page.Options & object_options::kPageBands) extent += left + right;
  // With page bands of 20 plus 5 on each side, a 1600 repeat on a 1600 page gives an extent of
  // 1650, so the repeat shrinks to 1550.
  if (extent > page.PageWidth) object.repeatWidth = page.PageWidth - left - right;

  object.remarks = page.DefaultRemarks;
  object.options = page.Options;
  object.bandWidth = page.BlockWidth;
  object.bandHeight = page.BlockHeight;
  object.labelSize = page.RemarkFontSize;
  object.bandRepeat = page.RepeatFlag;
  object.bandOogNotSigned = page.OogNoSigned;
  object.bandLayerNumbers = page.LayerNumbers;
  object.overlay = settings.defaultOverlay;
  object.rendering = settings.defaultRendering;
  object.curve = settings.defaultCurve;
  // Images with colourways start with contrast, brightness and gamma at 0.
  if (!info.colorways.empty()) object.contrast = object.brightness = object.gamma = 0;
}

}  // namespace

// Both values are truncated to whole millimetres first: a step of 64.7 over a width of 100 gives
// lcm(64, 100) = 1600.
double RepeatLimitMm(double stepXMm, double widthMm) {
  const auto step = static_cast<long long>(stepXMm);
  const auto width = static_cast<long long>(widthMm);
  if (step < 1 || width < 1) return 0;
  return static_cast<double>(std::lcm(step, width));
}

std::vector<LayerUse> LayerUsesOf(const std::vector<PxfChannel>& channels) {
  struct Layer {
    std::string_view word;
    std::uint8_t use;
    bool coloursDone;
  };
  // Uses 1 and 2 are white and glossy alone, 4 to 7 their combinations with colours; 3 is the
  // plain colour layer.
  static constexpr Layer kLayers[] = {
      {"@white", 1, false},        {"@white&colors", 4, true},  {"@colors&white", 5, true},
      {"@glossy", 2, false},       {"@glossy&colors", 6, true}, {"@colors&glossy", 7, true},
  };
  std::vector<LayerUse> uses;
  bool coloursDone = false;
  // Channel 0 is skipped, and the scan stops at kMaxLayerUses pairs.
  for (std::size_t index = 1; index < channels.size() && uses.size() < LayoutObject::kMaxLayerUses; ++index) {
    const std::string& name = channels[index].name;
    // Only the text before the first space is compared, and it must match exactly.
    const std::string_view word = std::string_view(name).substr(0, name.find(' '));
    const Layer* layer = nullptr;
    for (const Layer& candidate : kLayers)
      if (candidate.word == word) layer = &candidate;
    if (layer != nullptr) {
      uses.push_back({layer->use, static_cast<std::uint8_t>(index)});
      // For channels [0, "Cyan", "@white 1", "Magenta"]: Cyan adds (3, 0), "@white" adds (1, 2),
      // and Magenta adds nothing because the colour layer is already there.
      coloursDone = coloursDone || layer->coloursDone;
    } else if (!coloursDone) {
      uses.push_back({3, 0});
      coloursDone = true;
    }
  }
  return uses;
}

platform::Result<LayoutObject*> ImportImage(const std::string& path, std::unique_ptr<LayoutObject> object,
                                            LayoutView& page, const ImageImportSettings& settings) {
  // The page limit is checked before the file is opened.
  if (page.ObjectCount() >= LayoutView::kMaxObjects) return Error{"the page holds 1000 objects"};
  // Either separator counts, so a bare file name is refused.
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
    return Error{"the path names no folder"};
  std::string whyNot;
  std::unique_ptr<PxfImage, ImageCloser> image(PXF_Open(path, "i", &whyNot));
  if (!image) return Error{whyNot};

  const bool isNew = object == nullptr;
  if (isNew) object = std::make_unique<LayoutObject>(settings.tone);
  // The crop box comes first: the description's size is the box's.
  if (object->cropEnabled &&
      PXF_Crop(image.get(), object->cropX, object->cropY, object->cropWidth, object->cropHeight) != 0)
    return Error{PXF_LastError(image.get())};
  // info is read only while the image is open; its last use comes before image.reset().
  const PxfImageInfo& info = PXF_GetInfo(image.get());

  object->imagePath = path;
  object->imageType = static_cast<std::uint8_t>(info.imageType);
  TakeGeometry(*object, info);

  // Checked only when the driver repeats the x step and the image has one. On refusal the object
  // owned here is dropped along with the error.
  if (Caps(settings, import_caps::kStepRepeat) != 0 && object->imageStepXMm != 0) {
    object->repeatLimitMm = RepeatLimitMm(object->imageStepXMm, object->imageWidthMm);
    if (object->repeatLimitMm > kMaxRepeatLimitMm) {
      if (settings.showError) settings.showError(kRepeatTooLargeText);
      return Error{kRepeatTooLargeText};
    }
  }
  TakeNames(*object, info);
  if (isNew) SetUpNewObject(*object, info, page, settings);

  object->allowedOptions = kAllOptions;
  // An existing object also loses its colour band options here.
  if (info.palette.empty() && info.channels.empty()) {
    object->allowedOptions = kRemarksOnly;
    object->options &= ~kColourBandBits;
  }

  if (settings.calibrationAcceptsIcc && !info.iccProfile.empty()) {
    object->profileData = info.iccProfile;
    object->profileName = ProfileDescription(object->profileData);
    // A given object keeps its own choice about the embedded profile.
    if (isNew) object->useEmbeddedProfile = 0;
  }
  if (object->driverCapsBit64 != 0 && Caps(settings, import_caps::kRepeatsHeight) == 0)
    object->repeatHeight = object->height;
  if (Caps(settings, import_caps::kLayers) != 0) {
    // Cleared first so that entries past the new uses read as zero.
    object->layerUse = {};
    const std::vector<LayerUse> uses = LayerUsesOf(info.channels);
    std::copy(uses.begin(), uses.end(), object->layerUse.begin());
  }
  image.reset();

  // Runs after any reset of gamma, contrast and brightness for new colourway images.
  object->toneTable = BuildToneCurve(object->gamma, object->contrast, object->brightness);
  if (settings.unscrolled) {
    object->UpdateGeometryUnscrolled(page);
  } else {
    object->UpdateGeometry(page);
  }
  // Must follow UpdateGeometry, which sets the total size that the free place is searched for.
  if (isNew) page.FindFreePlace(object->totalWidth, object->totalHeight, object->x, object->y);
  if (settings.unscrolled) {
    object->CreateImageWindowUnscrolled(page);
  } else {
    object->CreateImageWindow(page);
  }
  // The page takes ownership; an error from AddObject is passed back as it stands.
  platform::Result<LayoutObject*> added = page.AddObject(std::move(object));
  if (!added) return added;
  if (isNew) page.SelectObject(*added, !settings.unscrolled);
  return added;
}

std::string CannotOpenImageText(std::string_view path) { return "Cannot open image " + std::string(path); }
