#pragma once
// ICC profile slots: a gamut handle of 200 to 219 names an ICC profile (the built-in sRGB
// profile, opened by the name "Generic sRGB", or a profile file) that converts between
// CIELAB and 8-bit device RGB through two Little CMS transforms. All slots convert
// against one shared Lab profile (version 4, 6500 K daylight white). The handle table
// (gamut_handles.h) keeps the slots; this file opens, converts and closes one slot.

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "foundation/gamut/gamut_record.h"
#include "platform/result.h"

inline constexpr int kFirstProfileHandle = 200;
inline constexpr int kProfileSlotCount = 20;

// The engine's rendering intents (SetProfileIntent); other values go to Little CMS as
// they are.
inline constexpr int kEngineIntentAbsolute = 0;
inline constexpr int kEngineIntentRelative = 1;
inline constexpr int kEngineIntentPerceptual = 2;
inline constexpr int kEngineIntentSaturation = 3;

namespace gamut {

struct ProfileCloser {
  void operator()(void* profile) const;
};
struct TransformDeleter {
  void operator()(void* transform) const;
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

// The Lab profile every slot's transforms convert against. The first call also points
// Little CMS's error messages at the debug log.
ProfileHandle CreateEngineLabProfile();

// The Little CMS intent of an engine intent.
int LittleCmsIntent(int engineIntent);

}  // namespace gamut

// One open profile with its two transforms.
struct ProfileSlot {
  std::int64_t time = 0;     // file modification time; for the built-in profile when it was opened
  std::string description;   // "ICC sRGB" for the built-in profile; at most 199 bytes
  std::string path;          // the file as opened, made absolute; empty for the built-in profile
  gamut::ProfileHandle profile;
  gamut::TransformHandle deviceToLab;  // TYPE_RGB_8 to TYPE_Lab_DBL
  // TYPE_Lab_DBL to TYPE_RGB_DBL, rounded to bytes by convertLabToDevice: a transform
  // into 8-bit RGB would pass Lab through Little CMS's 16-bit encoding, which cuts a and b
  // at +-128 and so loses the colours of wide-gamut profiles (ProPhoto, eciRGB v2).
  gamut::TransformHandle labToDevice;
  std::int32_t gridPoints = 0;         // per axis of the A2B1 table; 0 without one

  bool holdsProfile() const { return profile != nullptr; }

  // One pixel each way; both transforms exist in every open slot. Nothing is allocated.
  void convertLabToDevice(double L, double a, double b, std::uint8_t rgb[3]) const;
  void convertDeviceToLab(std::uint8_t R, std::uint8_t G, std::uint8_t B, double lab[3]) const;
};

// The built-in sRGB profile, absolute colorimetric.
platform::Result<ProfileSlot> OpenBuiltInProfileSlot(cmsHPROFILE labProfile);

// A profile file, absolute colorimetric. Refused when Little CMS cannot read the file or
// cannot create both transforms (a profile that is not an RGB device profile, one
// without the tables for both directions). A relative path is stored after the current
// folder; an absolute one ("/x", "\x", "C:\x") as given.
platform::Result<ProfileSlot> OpenProfileFileSlot(const std::string& path, cmsHPROFILE labProfile);

// Replaces both transforms with ones of that engine intent. When Little CMS cannot create
// them the slot keeps its transforms and the result is 0; else 1.
int SetProfileSlotIntent(ProfileSlot& slot, int engineIntent, cmsHPROFILE labProfile);

// The samples of the profile's A2B1 table at its grid's spacing, gridPoints^3 records
// (i outermost): R, G, B = i 255 / (g - 1) and so on, and the Lab (D50, the profile
// connection space) that the whole colorimetric pipeline gives them, curves included, as
// Little CMS evaluates it. 0 (nothing written) when the slot has no such table, Little CMS
// cannot evaluate it, or `out` is too small; else 1.
int GetProfileSamples(const ProfileSlot& slot, std::span<GamutMeasurement> out);

// Closes the slot's transforms and profile and clears it: 1, or 0 when it held none.
int ClearProfileSlot(ProfileSlot& slot);
