#pragma once
// The image layer's file dialog, shown with Qt: the image files of the offered types, one
// or several at once, over the window named as the dialog's owner. The caller keeps the
// dialog's 44-byte state between uses (the type chosen last, as a little-endian 32-bit
// index at offset 0; the other bytes are kept as they are). User-interface thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/open_image_command.h"

class QWidget;

// Dialog options: several files may be chosen at once.
inline constexpr int kPxfDialogMultipleFiles = 1;

// The window the dialogs show over (null: none); it must outlive their use.
void PXF_SetOwnerWindow(QWidget* owner);
void PXF_OpenFileDialogOptions(int options);

// Shows the dialog in the folder of `path`. Nonzero when the operator chose files: `path`
// then holds the first one; otherwise it stays as it was.
int PXF_OpenFileDialog(std::string_view title, std::string& path, std::span<std::uint8_t, kOpenDialogStateLength> state,
                       const std::vector<ImageFileType>& types);

// The next file of the last dialog's selection into `path`; false when there is none.
bool PXF_GetNextPathname(std::string& path);
