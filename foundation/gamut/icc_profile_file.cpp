/*
 * Opens an ICC profile by reading the regular file into memory, up to a size bound, and handing
 * the bytes to Little CMS, so that Little CMS never opens the path itself.
 */
#include "foundation/gamut/icc_profile_file.h"

#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "platform/regular_file.h"

namespace gamut {

platform::Result<ProfileHandle> OpenIccProfileFile(const std::string& path, int* systemErrorNumber) {
  platform::Result<std::vector<std::uint8_t>> bytes =
      platform::ReadRegularFile(path, kMaxIccProfileBytes, systemErrorNumber);
  if (!bytes) return platform::Error{bytes.error()};
  // Little CMS copies the bytes, so the profile outlives them.
  ProfileHandle profile(cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size())));
  if (profile == nullptr) return platform::Error{"not an ICC profile Little CMS can read: " + path};
  return profile;
}

}  // namespace gamut
