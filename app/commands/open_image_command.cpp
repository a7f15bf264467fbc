/*
 * Builds the Open image dialog's list of file types and keeps the dialog's state and folder in the
 * settings store between uses. Two editions get a fixed list; the others filter the image layer's
 * formats for design formats. Folders are cut at a character boundary on both read and write.
 */
#include "app/commands/open_image_command.h"

#include <algorithm>
#include <string_view>

#include "app/startup/editions.h"
#include "platform/byte_order.h"

namespace {

constexpr std::size_t kMaxFormatsLooked = 10;
constexpr std::size_t kMaxFileTypes = 10;
constexpr std::string_view kDesignFormats[] = {"xpf", "tif", "psd", "jpg", "scn", "pdf"};

// The folder cut to its 500 bytes at a character boundary.
std::string_view FittedFolder(std::string_view folder) { return platform::cutAtCharBoundary(folder, kMaxImageDirLength); }

}  // namespace

std::vector<ImageFileType> ImageFileTypes(int edition, const std::vector<PxfFormatInfo>& formats) {
  if (edition == kEditionWz || edition == kEditionHvn)
    return {{"JPEG image format", "*.jpg"}, {"TIFF Image format", "*.tif|*.tiff"}, {"Photoshop image", "*.psd"}};
  std::vector<ImageFileType> types;
  // Both limits apply: a design format in 11th place is never offered, even if fewer than 10 types
  // were found.
  for (std::size_t i = 0; i < formats.size() && i < kMaxFormatsLooked && types.size() < kMaxFileTypes; ++i) {
    const PxfFormatInfo& format = formats[i];
    // A substring match, so the pattern "*.tiff" counts through "tif".
    const bool design = std::any_of(std::begin(kDesignFormats), std::end(kDesignFormats),
                                    [&](std::string_view word) { return format.patterns.find(word) != std::string::npos; });
    if (design) types.push_back({format.name, format.patterns});
  }
  return types;
}

ImageDialogMemory ReadImageDialogMemory(const platform::SettingsStore& store) {
  ImageDialogMemory memory;
  if (std::optional<std::vector<std::uint8_t>> state = store.readBinary(kImageDialogKey, "OpenDlg"))
    std::copy_n(state->begin(), std::min(state->size(), memory.state.size()), memory.state.begin());
  memory.folder = FittedFolder(store.readString(kImageDialogKey, "ImageDir").value_or(""));
  return memory;
}

platform::Status WriteImageDialogMemory(platform::SettingsStore& store, const ImageDialogMemory& memory) {
  // When the state cannot be written, the folder is not written either.
  if (platform::Status written = store.setBinary(kImageDialogKey, "OpenDlg", memory.state); !written) return written;
  return store.setString(kImageDialogKey, "ImageDir", FittedFolder(memory.folder));
}
