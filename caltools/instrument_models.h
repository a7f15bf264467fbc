#pragma once
// The instrument models the layer knows, in the order the configuration dialog lists them.

#include <span>

namespace caltools {

struct SpectroModel {
  const char* name;
  int kind;          // 0..8: the family and its variant; no model has kind 5
  int capabilities;  // kSpectro* bits
};

std::span<const SpectroModel> SpectroModels();

// The model named exactly so (case counts), or null.
const SpectroModel* FindSpectroModel(const char* name);

}  // namespace caltools
