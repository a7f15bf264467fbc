/*
 * Opens ICC profile slots, converts single pixels through them and closes them, using Little CMS.
 * Every slot gets a pair of transforms between the shared Lab profile and the profile's 8-bit RGB.
 * createTransforms builds the pair at absolute colorimetric intent when a slot is opened, and
 * SetProfileSlotIntent rebuilds it at another intent. The built-in sRGB slot and file slots differ
 * only in how the profile, time, description and path are obtained. setUpLittleCms runs only from
 * CreateEngineLabProfile, so Little CMS errors reach the debug log only after that function has
 * been called.
 */
#include "foundation/gamut/icc_profile_slots.h"

#include <lcms2_plugin.h>  // the CLUT stage of the A2B1 table, for its grid points
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

#include "foundation/gamut/icc_profile_file.h"
#include "foundation/log/debug_log.h"
#include "platform/paths.h"

using platform::Error;
using platform::Result;

namespace gamut {

void ProfileCloser::operator()(void* profile) const {
  if (profile != nullptr) cmsCloseProfile(profile);
}

void TransformDeleter::operator()(void* transform) const {
  if (transform != nullptr) cmsDeleteTransform(transform);
}

namespace {

void logLittleCmsError(cmsContext, cmsUInt32Number code, const char* text) {
  LogPrintf("Little CMS error %u: %s\n", static_cast<unsigned>(code), text != nullptr ? text : "");
}

// Little CMS reports nothing to the user; its messages go to the debug log. The alarm
// codes are the ones the engine has always set for gamut-checking transforms.
void setUpLittleCms() {
  // std::call_once runs the setup exactly once, even when several threads create the Lab profile
  // at the same time.
  static std::once_flag once;
  std::call_once(once, [] {
    cmsSetLogErrorHandler(logLittleCmsError);
    cmsUInt16Number alarm[cmsMAXCHANNELS] = {1, 2, 3};
    cmsSetAlarmCodes(alarm);
  });
}

constexpr const char* kBuiltInDescription = "ICC sRGB";

struct Transforms {
  TransformHandle labToDevice;
  TransformHandle deviceToLab;
};

// Both directions use the same intent and cmsFLAGS_NOOPTIMIZE, which asks Little CMS not to
// replace the pipelines with optimized ones. If either transform fails, the handles in made free
// the other one when the error is returned.
Result<Transforms> createTransforms(cmsHPROFILE profile, cmsHPROFILE labProfile, int littleCmsIntent) {
  if (labProfile == nullptr) return Error{"no Lab profile to convert against"};
  const auto intent = static_cast<cmsUInt32Number>(littleCmsIntent);
  Transforms made;
  made.labToDevice.reset(
      cmsCreateTransform(labProfile, TYPE_Lab_DBL, profile, TYPE_RGB_DBL, intent, cmsFLAGS_NOOPTIMIZE));
  made.deviceToLab.reset(
      cmsCreateTransform(profile, TYPE_RGB_8, labProfile, TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE));
  if (made.labToDevice == nullptr || made.deviceToLab == nullptr)
    return Error{"Little CMS cannot convert between Lab and this profile's RGB"};
  return made;
}

// The first colour lookup table of the profile's A2B1 tag, when it is a 16-bit table of a
// uniform grid from three inputs to three outputs.
const _cmsStageCLutData* a2b1Table(cmsHPROFILE profile) {
  // Only the first CLUT stage is examined: when it does not have the expected shape, the result is
  // null even if a later stage would match.
  if (!cmsIsTag(profile, cmsSigAToB1Tag)) return nullptr;
  // The pipeline returned by cmsReadTag belongs to the profile, so nothing here frees it.
  auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(profile, cmsSigAToB1Tag));
  if (pipeline == nullptr) return nullptr;
  for (cmsStage* stage = cmsPipelineGetPtrToFirstStage(pipeline); stage != nullptr; stage = cmsStageNext(stage)) {
    if (cmsStageType(stage) != cmsSigCLutElemType) continue;
    const auto* table = static_cast<const _cmsStageCLutData*>(cmsStageData(stage));
    if (table == nullptr || table->HasFloatValues || table->Tab.T == nullptr || table->Params == nullptr)
      return nullptr;
    const cmsInterpParams& params = *table->Params;
    if (params.nInputs != 3 || params.nOutputs != 3) return nullptr;
    const cmsUInt32Number g = params.nSamples[0];
    if (g < 2 || params.nSamples[1] != g || params.nSamples[2] != g) return nullptr;
    // For g = 17 this is 17^3 * 3 = 14739 values, three outputs for each grid point.
    if (table->nEntries != g * g * g * 3) return nullptr;
    return table;
  }
  return nullptr;
}

std::int32_t a2b1GridPoints(cmsHPROFILE profile) {
  const _cmsStageCLutData* table = a2b1Table(profile);
  return table == nullptr ? 0 : static_cast<std::int32_t>(table->Params->nSamples[0]);
}

std::string profileDescription(cmsHPROFILE profile) {
  // When Little CMS cannot read the description, the slot's description stays empty. A longer
  // description is cut to kMaxGamutDescription bytes.
  std::array<char, 512> text{};
  if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(),
                             static_cast<cmsUInt32Number>(text.size())) == 0)
    return {};
  return GamutDescriptionText(text.data());
}

std::string currentFolder() {
  std::string folder(4096, '\0');
  // When the folder's path does not fit in 4096 bytes or cannot be read, the result is empty. The
  // resize drops the unused NUL padding.
  if (::getcwd(folder.data(), folder.size()) == nullptr) return {};
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

// "\x", "/x" and "C:..." stand as given; anything else is taken from the current folder.
std::string storedProfilePath(const std::string& path) {
  // Any path whose second character is ':' counts, so "C:x" is also kept as given.
  const bool driveLetter = path.size() >= 2 && path[1] == ':';
  if (platform::isAbsolutePath(path) || driveLetter) return path;
  return platform::joinPath(currentFolder(), path);
}

}  // namespace

ProfileHandle CreateEngineLabProfile() {
  setUpLittleCms();
  cmsCIExyY white;
  // If the white point cannot be calculated the handle is null, and createTransforms later refuses
  // it with "no Lab profile".
  if (!cmsWhitePointFromTemp(&white, 6500)) return nullptr;
  return ProfileHandle(cmsCreateLab4Profile(&white));
}

int LittleCmsIntent(int engineIntent) {
  switch (engineIntent) {
    case kEngineIntentAbsolute:
      return INTENT_ABSOLUTE_COLORIMETRIC;
    case kEngineIntentRelative:
      return INTENT_RELATIVE_COLORIMETRIC;
    case kEngineIntentPerceptual:
      return INTENT_PERCEPTUAL;
    case kEngineIntentSaturation:
      return INTENT_SATURATION;
    default:
      // Values outside 0..3 pass through unchanged, so Little CMS decides whether such an intent
      // can be used.
      return engineIntent;
  }
}

}  // namespace gamut

void ProfileSlot::convertLabToDevice(double L, double a, double b, std::uint8_t rgb[3]) const {
  const double lab[3] = {L, a, b};
  double device[3] = {};
  cmsDoTransform(labToDevice.get(), lab, device, 1);
  // Colours outside the profile's gamut come out of the floating-point transform beyond
  // 0..1; they are cut there, channel by channel.
  for (int c = 0; c < 3; ++c) {
    const double value = device[c] * 255.0;
    // Examples: 1.2 becomes 306 and is cut to 255; -0.1 becomes 0; 0.5 becomes 127.5, which lround
    // makes 128. A NaN fails value > 0 and becomes 0.
    rgb[c] = !(value > 0.0) ? 0 : value >= 255.0 ? 255 : static_cast<std::uint8_t>(std::lround(value));
  }
}

void ProfileSlot::convertDeviceToLab(std::uint8_t R, std::uint8_t G, std::uint8_t B, double lab[3]) const {
  const std::uint8_t rgb[3] = {R, G, B};
  // Little CMS writes the three doubles L, a and b directly into the caller's array.
  cmsDoTransform(deviceToLab.get(), rgb, lab, 1);
}

Result<ProfileSlot> OpenBuiltInProfileSlot(cmsHPROFILE labProfile) {
  ProfileSlot slot;
  slot.profile.reset(cmsCreate_sRGBProfile());
  if (slot.profile == nullptr) return Error{"Little CMS cannot create the sRGB profile"};
  auto transforms =
      gamut::createTransforms(slot.profile.get(), labProfile, INTENT_ABSOLUTE_COLORIMETRIC);
  if (!transforms) return Error{"the sRGB profile cannot be opened: " + transforms.error()};
  slot.labToDevice = std::move(transforms->labToDevice);
  slot.deviceToLab = std::move(transforms->deviceToLab);
  // No file backs the built-in profile, so its time is the moment it was opened and its path stays
  // empty.
  slot.time = static_cast<std::int64_t>(std::time(nullptr));
  slot.description = gamut::kBuiltInDescription;
  return slot;
}

Result<ProfileSlot> OpenProfileFileSlot(const std::string& path, cmsHPROFILE labProfile) {
  // The file is opened and stat'ed using forward slashes, while storedProfilePath keeps the
  // caller's own spelling of the path.
  const std::string file = platform::toForwardSlashes(path);
  Result<gamut::ProfileHandle> opened = gamut::OpenIccProfileFile(file);
  if (!opened) return Error{opened.error()};
  ProfileSlot slot;
  slot.profile = std::move(*opened);
  auto transforms =
      gamut::createTransforms(slot.profile.get(), labProfile, INTENT_ABSOLUTE_COLORIMETRIC);
  if (!transforms) return Error{"the profile " + path + " cannot be used: " + transforms.error()};
  slot.labToDevice = std::move(transforms->labToDevice);
  slot.deviceToLab = std::move(transforms->deviceToLab);
  slot.gridPoints = gamut::a2b1GridPoints(slot.profile.get());
  slot.description = gamut::profileDescription(slot.profile.get());
  struct stat info {};
  // When stat fails, the time stays 0.
  if (::stat(file.c_str(), &info) == 0) slot.time = static_cast<std::int64_t>(info.st_mtime);
  slot.path = gamut::storedProfilePath(path);
  return slot;
}

int SetProfileSlotIntent(ProfileSlot& slot, int engineIntent, cmsHPROFILE labProfile) {
  if (!slot.holdsProfile()) return 0;
  // The new transforms are made first and moved in only on success, so a failure leaves the old
  // pair in place and working.
  auto transforms =
      gamut::createTransforms(slot.profile.get(), labProfile, gamut::LittleCmsIntent(engineIntent));
  if (!transforms) return 0;
  slot.labToDevice = std::move(transforms->labToDevice);
  slot.deviceToLab = std::move(transforms->deviceToLab);
  return 1;
}

int GetProfileSamples(const ProfileSlot& slot, std::span<GamutMeasurement> out) {
  if (!slot.holdsProfile()) return 0;
  const std::int32_t g = gamut::a2b1GridPoints(slot.profile.get());
  // The function also returns 0 when the g^3 records do not fit: with g = 17, out must hold at
  // least 4913 records.
  if (g == 0 || out.size() < static_cast<std::size_t>(g) * g * g) return 0;
  // The table's values mean nothing without the curves around it: each sample goes through
  // the whole colorimetric pipeline into the profile connection space (D50, relative), in
  // floating point so that no 16-bit step is added.
  const gamut::ProfileHandle pcs(cmsCreateLab4Profile(nullptr));
  const gamut::TransformHandle toPcs(
      pcs == nullptr ? nullptr
                     : cmsCreateTransform(slot.profile.get(), TYPE_RGB_8, pcs.get(), TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  // toPcs is null when either the PCS profile or the transform cannot be made. Nothing has been
  // written to out at that point.
  if (toPcs == nullptr) return 0;
  for (std::int32_t i = 0; i < g; ++i)
    for (std::int32_t j = 0; j < g; ++j)
      for (std::int32_t k = 0; k < g; ++k) {
        // Example with g = 17: i = 1 gives R = 255 / 16 = 15 by integer division, and i = 16 gives
        // 255. The record index runs over R, then G, then B, with R outermost.
        GamutMeasurement& m = out[(static_cast<std::size_t>(i) * g + j) * g + k];
        m.R = static_cast<std::uint8_t>(i * 255 / (g - 1));
        m.G = static_cast<std::uint8_t>(j * 255 / (g - 1));
        m.B = static_cast<std::uint8_t>(k * 255 / (g - 1));
        const std::uint8_t rgb[3] = {m.R, m.G, m.B};
        double lab[3] = {};
        cmsDoTransform(toPcs.get(), rgb, lab, 1);
        m.L = static_cast<float>(lab[0]);
        m.a = static_cast<float>(lab[1]);
        m.b = static_cast<float>(lab[2]);
      }
  return 1;
}

int ClearProfileSlot(ProfileSlot& slot) {
  if (!slot.holdsProfile()) return 0;
  // The transforms are released explicitly first. Assigning a fresh slot on its own would replace
  // members in declaration order, which would close the profile before its transforms. This order
  // closes the profile only after both transforms are gone.
  slot.deviceToLab.reset();
  slot.labToDevice.reset();
  slot = ProfileSlot{};
  return 1;
}
