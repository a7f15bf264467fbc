/*
 * Holds the fixed table of known models, each with its kind and capability bits, and finds a model
 * by its exact name. ListSpectroModels returns the names as a null-ended array of C strings.
 * GetSpectroCaps returns a name's bits, or 0 when the name is unknown.
 */
#include "caltools/instrument_models.h"

#include <array>
#include <cstring>

#include "caltools/instrument_calls.h"

namespace caltools {
namespace {

constexpr std::array kModels = {
    SpectroModel{"Gretag SPM", 0, kSpectroSpot},
    SpectroModel{"Gretag Spectrolino", 1, kSpectroSpot | kSpectroEmission},
    SpectroModel{"Gretag SpectroScan", 2, kSpectroSpot | kSpectroEmission | kSpectroTable},
    SpectroModel{"X-Rite SP Serie", 3, kSpectroSpot},
    SpectroModel{"Minolta CM-2x00d", 4, kSpectroSpot},
    SpectroModel{"Gretag Eye-One", 6, kSpectroSpot | kSpectroEmission | kSpectroStrip},
    SpectroModel{"Gretag SpectroEye", 7, kSpectroSpot},
    SpectroModel{"Xrite i1 Pro 3", 8, kSpectroSpot | kSpectroEmission | kSpectroStrip},
};

}  // namespace

std::span<const SpectroModel> SpectroModels() { return kModels; }

const SpectroModel* FindSpectroModel(const char* name) {
  if (name == nullptr) return nullptr;
  for (const SpectroModel& model : kModels)
    if (std::strcmp(model.name, name) == 0) return &model;
  return nullptr;
}

const char* const* ListSpectroModels() {
  // The static array outlives the call, so the returned pointer stays valid; each call refills it
  // with the same names.
  static std::array<const char*, kModels.size() + 1> names{};
  for (std::size_t i = 0; i < kModels.size(); ++i) names[i] = kModels[i].name;
  names.back() = nullptr;
  return names.data();
}

int GetSpectroCaps(const char* name) {
  const SpectroModel* model = FindSpectroModel(name);
  return model ? model->capabilities : 0;
}

}  // namespace caltools
