#pragma once
// The folders of a test process. Every folder the system resolves from its environment
// (settings, data, temporary, home, XDG folders) is pointed into one fresh folder of this
// process before anything resolves it, so tests and fuzz targets never touch the user's
// own files.

#include <filesystem>

namespace test_support {

// The process's own folder under ${TMPDIR:-/tmp}, made on first use.
const std::filesystem::path& processScratchRoot();

// Points the environment's folders into the scratch root, making them; later calls do
// nothing.
void pointFoldersIntoScratchRoot();

// Removes the scratch root with everything in it.
void removeProcessScratchRoot();

}  // namespace test_support
