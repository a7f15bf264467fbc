#pragma once
// The model list a driver plug-in exports as its data symbol `PrinterList`: an array of
// entries, each a model group and up to 15 model names (null after the last), ended by an
// entry whose group is 0. The hosts only read it, and only while the plug-in is loaded.

#include <cstdint>

inline constexpr int kPrinterListNameSlots = 16;

struct PrinterListEntry {
  std::int32_t modelGroup;  // nonzero; 0 ends the list
  const char* modelNames[kPrinterListNameSlots];
};
