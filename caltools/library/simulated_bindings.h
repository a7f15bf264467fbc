#pragma once
// Both maker libraries' calls answered by a simulated device (simulated_library_device.h).

#include <memory>

#include "caltools/library/eye_one_library.h"
#include "caltools/library/i1pro3_library.h"
#include "caltools/library/simulated_library_device.h"

namespace caltools {

std::unique_ptr<EyeOneLibrary> SimulatedEyeOne(std::shared_ptr<SimulatedLibraryDevice> device);
std::unique_ptr<I1Pro3Library> SimulatedI1Pro3(std::shared_ptr<SimulatedLibraryDevice> device);

// The handle the simulated i1Pro 3 lists its one device under.
inline constexpr I1Pro3Device kSimulatedI1Pro3Device = 0x13013;

}  // namespace caltools
