#pragma once
// The logic of the Open image command: the file types its dialog offers, and what the
// dialog keeps in the settings from one use to the next (the image layer's 44-byte dialog
// state "OpenDlg" and the folder last shown "ImageDir", under the workstation's own key,
// shared with the layout open and save dialogs).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"
#include "platform/result.h"
#include "platform/settings_store.h"

// The key of the dialog's values: the workstation's key itself, not its Settings.
inline constexpr std::string_view kImageDialogKey = "SOFTWARE\\QVR\\Tessaro II";
inline constexpr std::size_t kOpenDialogStateLength = 44;
inline constexpr std::size_t kMaxImageDirLength = 500;

// A kind of file the dialog offers: its name and its patterns ("*.tif|*.tiff").
struct ImageFileType {
  std::string name;
  std::string patterns;
  bool operator==(const ImageFileType&) const = default;
};

// Editions 1 and 6 offer JPEG, TIFF and Photoshop files; the others the image layer's
// formats among its first 10 whose patterns name one of the design formats (xpf, tif, psd,
// jpg, scn, pdf), at most 10.
std::vector<ImageFileType> ImageFileTypes(int edition, const std::vector<PxfFormatInfo>& formats);

// The dialog's state and folder as stored; zeroed and empty when nothing is stored.
struct ImageDialogMemory {
  std::array<std::uint8_t, kOpenDialogStateLength> state{};
  std::string folder;
};
ImageDialogMemory ReadImageDialogMemory(const platform::SettingsStore& store);
// Stored after every use of the dialog, also when nothing was chosen.
platform::Status WriteImageDialogMemory(platform::SettingsStore& store, const ImageDialogMemory& memory);
