#include "app/startup/temporary_images.h"

#include <filesystem>
#include <vector>

#include "app/startup/add_job.h"
#include "foundation/records/queue_entry.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// The text of every layout file waiting in the folder; an error when one cannot be read.
platform::Status CollectLayouts(const fs::path& folder, std::vector<std::string>& layouts) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return platform::Status::success();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".ldf" || !it->is_regular_file(error)) continue;
    const std::string path = it->path().string();
    // A layout larger than any layout is not read whole, so it could name any picture.
    if (it->file_size(error) > kMaxLayoutFileBytes) return platform::Error{path + " is too large for a layout file"};
    platform::Result<std::vector<std::uint8_t>> bytes =
        queuefiles::ReadFileUnlocked(path, static_cast<std::size_t>(kMaxLayoutFileBytes));
    if (!bytes) return platform::Error{bytes.error()};
    layouts.emplace_back(bytes->begin(), bytes->end());
  }
  if (error) return platform::Error{"cannot list " + folder.string() + ": " + error.message()};
  return platform::Status::success();
}

}  // namespace

std::string TemporaryImagesFolder(const std::string& dataFolder) {
  return platform::joinPath(dataFolder, "QueImagesTemp");
}

platform::Result<int> EmptyTemporaryImages(const std::string& dataFolder) {
  const fs::path images = TemporaryImagesFolder(dataFolder);
  std::error_code error;
  if (!fs::is_directory(images, error)) return 0;

  std::vector<std::string> layouts;
  const fs::path queue = queuefiles::QueueFolder(dataFolder);
  for (const fs::path& folder : {queue, queue / "NewJobsToPrint"})
    if (platform::Status read = CollectLayouts(folder, layouts); !read)
      return platform::Error{"the temporary images are kept: " + read.error()};

  // A picture is named by its file name: the hot folder gives each a name of its own, and
  // a layout may spell the folder differently.
  std::vector<fs::path> unnamed;
  for (fs::directory_iterator it(images, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    bool named = false;
    for (const std::string& layout : layouts) named = named || layout.find(name) != std::string::npos;
    if (!named) unnamed.push_back(it->path());
  }
  if (error) return platform::Error{"cannot list " + images.string() + ": " + error.message()};

  int deleted = 0;
  for (const fs::path& file : unnamed) {
    if (!fs::remove(file, error) && error) return platform::Error{"cannot delete " + file.string() + ": " + error.message()};
    ++deleted;
  }
  return deleted;
}
