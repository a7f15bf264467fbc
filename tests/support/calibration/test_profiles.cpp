// ICC profiles for tests, made with Little CMS: its sRGB profile, and output profiles of 4
// to 8 device channels whose tables turn lightness into ink and back. The colours are
// rough; the profiles serve to open and to transform through.

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tests/support/calibration/synthetic_calibration.h"

namespace calibration_test {
namespace {

// Deleter for the untyped profile handle of Little CMS, so a profile is closed when it leaves
// scope, also when a later step throws.
struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
// Deleter for pipelines; the pipelines built below are freed when WriteDeviceProfile returns or
// throws, after their tags are written.
struct PipelineFree {
  void operator()(cmsPipeline* pipeline) const { cmsPipelineFree(pipeline); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Pipeline = std::unique_ptr<cmsPipeline, PipelineFree>;

// Indexed by channels - 4: 4 channels pick CMYK, 8 pick the 8-colour space; WriteDeviceProfile
// checks the range before indexing.
constexpr cmsColorSpaceSignature kDeviceSpaces[] = {cmsSigCmykData, cmsSig5colorData, cmsSig6colorData,
                                                    cmsSig7colorData, cmsSig8colorData};

// Lab (encoded) to device: ink grows as lightness falls.
cmsInt32Number labToDevice(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  // The cargo is the device channel count that WriteDeviceProfile passes in.
  int channels = *static_cast<int*>(cargo);
  // in[0] is encoded lightness and every channel gets the same ink: white (0xFFFF) gives 0, black
  // (0) gives 0xFFFF, and 0xC000 gives 0x3FFF.
  for (int c = 0; c < channels; ++c) out[c] = static_cast<cmsUInt16Number>(0xFFFF - in[0]);
  return TRUE;
}

// Device to Lab (encoded): the more ink, the darker and the more neutral.
cmsInt32Number deviceToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  int channels = *static_cast<int*>(cargo);
  unsigned total = 0;
  // At most 8 values of at most 0xFFFF each, so the sum fits in unsigned.
  for (int c = 0; c < channels; ++c) total += in[c];
  // Lightness is white minus the mean ink: 4 channels at 0x8000 sum to 0x20000, mean 0x8000,
  // lightness 0x7FFF.
  out[0] = static_cast<cmsUInt16Number>(0xFFFF - std::min<unsigned>(total / static_cast<unsigned>(channels), 0xFFFF));
  // a* and b* stay at the encoded neutral middle, so every ink mix comes out grey.
  out[1] = 0x8080;
  out[2] = 0x8080;
  return TRUE;
}

// Curves, a lookup table, curves: the form of a lutAtoB or lutBtoA tag.
Pipeline clutPipeline(int inputs, int outputs, int gridPoints, cmsSAMPLER16 sampler, int* cargo) {
  Pipeline pipeline(
      cmsPipelineAlloc(nullptr, static_cast<cmsUInt32Number>(inputs), static_cast<cmsUInt32Number>(outputs)));
  // The table has gridPoints nodes along each input, gridPoints^inputs in all, each filled by one
  // call of the sampler.
  cmsStage* table =
      cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(gridPoints), static_cast<cmsUInt32Number>(inputs),
                             static_cast<cmsUInt32Number>(outputs), nullptr);
  if (!pipeline || !table || !cmsStageSampleCLut16bit(table, sampler, cargo, 0))
    throw std::runtime_error("cannot build a profile table");
  // Tone curves with no curves given are identity curves; curves, table, curves in this order is
  // the layout a lutAtoB or lutBtoA tag expects.
  cmsPipelineInsertStage(pipeline.get(), cmsAT_END,
                         cmsStageAllocToneCurves(nullptr, static_cast<cmsUInt32Number>(inputs), nullptr));
  cmsPipelineInsertStage(pipeline.get(), cmsAT_END, table);
  cmsPipelineInsertStage(pipeline.get(), cmsAT_END,
                         cmsStageAllocToneCurves(nullptr, static_cast<cmsUInt32Number>(outputs), nullptr));
  return pipeline;
}

}  // namespace

// Creates the parent folders first, so the path may point into a folder that does not exist yet.
void WriteRgbProfile(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  Profile profile(cmsCreate_sRGBProfile());
  if (!profile || !cmsSaveProfileToFile(profile.get(), path.c_str()))
    throw std::runtime_error("cannot write " + path.string());
}

void WriteDeviceProfile(const std::filesystem::path& path, int channels) {
  // Checked before anything is created, since kDeviceSpaces has entries only for 4 to 8.
  if (channels < 4 || channels > 8) throw std::invalid_argument("a device profile has 4 to 8 channels");
  std::filesystem::create_directories(path.parent_path());
  Profile profile(cmsCreateProfilePlaceholder(nullptr));
  if (!profile) throw std::runtime_error("cannot create a profile");
  cmsSetProfileVersion(profile.get(), 4.3);
  cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
  cmsSetColorSpace(profile.get(), kDeviceSpaces[channels - 4]);
  cmsSetPCS(profile.get(), cmsSigLabData);
  cmsSetHeaderRenderingIntent(profile.get(), INTENT_PERCEPTUAL);

  // Read only while clutPipeline samples its table, so a local is enough.
  int cargo = channels;
  Pipeline toDevice = clutPipeline(3, channels, 9, labToDevice, &cargo);
  // Fewer grid points for more inputs keep the table small: 6 channels at 3 points make 729 nodes,
  // where 5 points would make 15625.
  Pipeline toLab = clutPipeline(channels, 3, channels > 5 ? 3 : 5, deviceToLab, &cargo);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Synthetic device profile");
  // The && stops at the first tag that fails; the description is freed below either way.
  bool written = cmsWriteTag(profile.get(), cmsSigBToA0Tag, toDevice.get()) &&
                 cmsWriteTag(profile.get(), cmsSigAToB0Tag, toLab.get()) &&
                 cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
                 cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  if (!written || !cmsSaveProfileToFile(profile.get(), path.c_str()))
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace calibration_test
