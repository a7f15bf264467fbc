/*
 * Packs a page's layout, the driver's settings record and each image file once into one gzip
 * stream with a fixed directory at its head, and unpacks such an archive into a folder beside it.
 * Writing measures the images, rewrites the layout's image lines to entry names, builds the head,
 * streams everything into a staging file and then moves it into place. Reading checks the
 * directory, keeps the layout and settings in memory, unpacks the other entries into a staging
 * folder, checks the layout on a spare page, and only then moves the images in and reads the
 * layout into the view.
 */
#include "layout/layout_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "layout/layout_file_syntax.h"
#include "platform/byte_order.h"
#include "platform/gzip_file.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/staging_folder.h"
#include "platform/text_lines.h"
#include "platform/unique_fd.h"

namespace {

namespace fs = std::filesystem;
using namespace layout_archive;
using platform::Error;

// The head holds a 10-byte magic field, a 102-byte description from offset 10 and the entry count,
// a little-endian 32-bit number, at offset 112. Each directory entry holds a 40-byte name field
// followed by its size at offset 40.
constexpr std::size_t kMagicField = 10;
constexpr std::size_t kDescriptionOffset = 10;
constexpr std::size_t kDescriptionField = 102;
constexpr std::size_t kCountOffset = 112;
constexpr std::size_t kEntryNameField = 40;
constexpr std::size_t kEntrySizeOffset = 40;
// Images are copied and unpacked in pieces of this size, never read whole.
constexpr std::size_t kBlockSize = 32768;
// The layout and the settings record are read into memory: bounded against hostile sizes.
constexpr std::int32_t kMaxLayoutSize = 256 << 20;
constexpr std::int32_t kMaxSettingsSize = 64 << 10;

struct Entry {
  std::string name;
  std::int32_t size = 0;
};

// A single path component, so each unpacked entry names a file directly inside the target folder.
bool isEntryName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxEntryName && platform::isSinglePathComponent(name);
}

// Copies at most the field size minus one byte after zero-filling, so the stored text always ends
// with a zero inside the field; longer text is cut. The field must not be empty.
void putText(std::span<std::uint8_t> field, std::string_view text) {
  std::fill(field.begin(), field.end(), 0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
}

// ---- Writing ---------------------------------------------------------------------------

// One image file and the name it is packed under.
struct PackedImage {
  std::string path;
  std::string entry;
  std::int32_t size = 0;
};

// "name.tif" taken already by another folder's image: "name~2.tif", "name~3.tif", ...,
// the stem shortened so that the name stays within the field.
std::string distinctName(std::string_view name, const std::map<std::string, std::string>& taken) {
  // The extension starts at the last dot: "scan.v2.tif" splits into "scan.v2" and ".tif"; a name
  // without a dot has no extension.
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  for (int n = 2;; ++n) {
    const std::string suffix = "~" + std::to_string(n) + std::string(extension);
    // Once the suffix alone fills the field no name can fit, and the empty result makes the caller
    // skip the image.
    if (suffix.size() >= kMaxEntryName) return {};
    // The stem is cut to leave room for the suffix, then numbers are tried upward: with
    // "photo.tif" and "photo~2.tif" both taken, the result is "photo~3.tif".
    const std::string candidate =
        std::string(platform::cutAtCharBoundary(stem, kMaxEntryName - suffix.size())) + suffix;
    if (!taken.contains(candidate)) return candidate;
  }
}

// The images of the page, each file once, with their entry names.
std::vector<PackedImage> imagesOf(const LayoutView& view, const ArchiveNotice& notice) {
  std::vector<PackedImage> images;
  // pathOfEntry is also the set of taken names for distinctName; entryOfPath lets each image path
  // be packed only once.
  std::map<std::string, std::string> pathOfEntry;  // entry name -> image path
  std::map<std::string, std::string> entryOfPath;
  std::vector<std::string> unreadable;  // the paths of image placeholders, each once
  for (int i = 0; i < view.ObjectCount(); ++i) {
    const LayoutObject& object = *view.Object(i);
    // A placeholder's record travels with the layout, without the file it stands for.
    if (object.kind == ObjectKind::kMissingImage && object.placeholderOf == ObjectKind::kImage) {
      if (std::find(unreadable.begin(), unreadable.end(), object.imagePath) == unreadable.end())
        unreadable.push_back(object.imagePath);
      continue;
    }
    if (object.kind != ObjectKind::kImage || entryOfPath.contains(object.imagePath)) continue;
    const std::string name(platform::fileNameOf(object.imagePath));
    // The two fixed entries, layout and settings, share the directory, so the images stop two
    // short of kMaxEntries.
    if (images.size() + 2 >= kMaxEntries) {
      if (notice) notice("Skipping image: the archive holds at most 148 images\n" + object.imagePath);
      continue;
    }
    if (!isEntryName(name)) {
      if (notice) notice("Skipping image: file name too much long! (Max 39)\n" + name);
      continue;
    }
    // A file name already taken by an image from another folder gets a numbered entry name.
    std::string entry = pathOfEntry.contains(name) ? distinctName(name, pathOfEntry) : name;
    if (entry.empty()) {
      if (notice) notice("Skipping image: file name too much long! (Max 39)\n" + name);
      continue;
    }
    pathOfEntry[entry] = object.imagePath;
    entryOfPath[object.imagePath] = entry;
    images.push_back({object.imagePath, entry, 0});
  }
  // A file another object of the page read is packed, and the placeholder's record names it.
  for (const std::string& path : unreadable) {
    if (notice && !entryOfPath.contains(path))
      notice("Skipping image: it could not be read when the layout was opened\n" + path);
  }
  return images;
}

// The layout file with each packed image named by its entry; images left out keep
// their bare names.
platform::Result<std::string> packedLayout(const LayoutView& view, const std::vector<PackedImage>& images,
                                           const LayoutWriteContext& context) {
  platform::Result<LayoutFileText> file = FormatLayoutFile(view, std::string(kLayoutEntry).c_str(), true, context);
  if (!file) return Error{file.error()};
  std::map<std::string_view, std::string_view> entryOf;
  for (const PackedImage& image : images) entryOf[image.path] = image.entry;
  std::string out;
  std::string_view text = file->text;
  // The text is walked line by line, each line keeping its own line end.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    const layout_file::KeywordLine split = layout_file::splitKeyword(line);
    // Only image lines are rewritten; every other line passes through unchanged.
    if (split.keyword != layout_file::kImage) {
      out += line;
      continue;
    }
    const auto fields = layout_file::splitFieldsWithLeadingText(split.values, layout_file::kImageFieldCount);
    const std::string_view path = fields.empty() ? std::string_view{} : fields[0];
    const auto packed = entryOf.find(path);
    out += std::string(layout_file::kImage) + ":";
    // The path is the leading text of the values: a packed "/scans/photo.tif" becomes its entry
    // name, and the remaining fields follow unchanged, ended by platform::kLineEnd.
    out += packed != entryOf.end() ? packed->second : platform::fileNameOf(path);
    out += split.values.substr(path.size());
    out += platform::kLineEnd;
  }
  return out;
}

platform::Status copyInto(platform::GzipFile& stream, const PackedImage& image) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(image.path);
  if (!file) return Error{"cannot open the image " + file.error()};
  std::istream& in = file->stream();
  std::vector<std::uint8_t> block(kBlockSize);
  // Exactly the size written into the directory is copied; extra bytes at the file's end are left
  // out.
  for (std::int64_t left = image.size; left > 0;) {
    const auto piece = static_cast<std::streamsize>(std::min<std::int64_t>(left, kBlockSize));
    // An image that shrank since it was measured would shift every later file.
    if (!in.read(reinterpret_cast<char*>(block.data()), piece)) return Error{"cannot read the image " + image.path + " whole"};
    if (platform::Status written = stream.write(std::span(block).first(static_cast<std::size_t>(piece))); !written)
      return written;
    left -= piece;
  }
  return {};
}

// Moves a finished file to its place; across file systems by copying.
platform::Status moveFile(const std::string& from, const std::string& to) {
  std::error_code error;
  // A rename within one file system replaces the target at once.
  fs::rename(from, to, error);
  if (!error) return {};
  if (error != std::errc::cross_device_link) return Error{"cannot write " + to + ": " + error.message()};
  // Across file systems the copy goes to a file beside the target and is renamed into place only
  // when whole; the source and that file are removed either way.
  const std::string beside = to + ".part";
  fs::copy_file(from, beside, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(beside, to, error);
  std::error_code ignored;
  fs::remove(beside, ignored);
  fs::remove(from, ignored);
  if (error) return Error{"cannot write " + to + ": " + error.message()};
  return {};
}

// ---- Reading ---------------------------------------------------------------------------

platform::Result<std::vector<Entry>> readDirectory(platform::GzipFile& stream) {
  std::array<std::uint8_t, kHeadLength> head{};
  if (platform::Status read = stream.readExactly(head); !read) return Error{"no layout archive: " + read.error()};
  // The magic must be followed by a zero byte.
  if (std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0 || head[kMagic.size()] != 0)
    return Error{"no layout archive"};
  const auto count = platform::loadLE<std::int32_t>(std::span<const std::uint8_t>(head), kCountOffset);
  if (count < 0) return Error{"the archive's directory is damaged"};
  // The count is checked before the listing is allocated, which bounds its size.
  if (static_cast<std::size_t>(count) > kMaxEntries) return Error{kTooManyArchiveFilesText};

  std::vector<std::uint8_t> listing(static_cast<std::size_t>(count) * kEntryLength);
  if (platform::Status read = stream.readExactly(listing); !read) return Error{"the directory: " + read.error()};
  const std::span<const std::uint8_t> bytes(listing);
  std::vector<Entry> entries;
  for (std::size_t at = 0; at < listing.size(); at += kEntryLength) {
    const auto field = bytes.subspan(at, kEntryNameField);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    Entry entry{std::string(field.begin(), end), platform::loadLE<std::int32_t>(bytes, at + kEntrySizeOffset)};
    // A name field without a zero byte, that is 40 bytes of text, is rejected like a path.
    if (end == field.end() || !isEntryName(entry.name)) return Error{"a file name of the archive is no plain name"};
    if (entry.size < 0) return Error{"the file " + entry.name + " has a negative size"};
    entries.push_back(std::move(entry));
  }
  return entries;
}

platform::Result<std::string> readToMemory(platform::GzipFile& stream, const Entry& entry, std::int32_t limit) {
  // The size is checked against the limit before any memory is allocated.
  if (entry.size > limit) return Error{"the file " + entry.name + " is larger than such a file can be"};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
  if (platform::Status read = stream.readExactly(bytes); !read) return Error{"the file " + entry.name + ": " + read.error()};
  return std::string(bytes.begin(), bytes.end());
}

// Removes a folder this read created when the read fails and leaves it empty.
struct CreatedFolder {
  std::string path;
  bool created = false;
  // Removing a folder that still holds files fails, and that error is ignored, so only an empty
  // folder this read created goes away. The staging folder is declared later and is therefore
  // destroyed before this runs.
  ~CreatedFolder() {
    std::error_code ignored;
    if (created) fs::remove(path, ignored);
  }
};

platform::Status unpackFile(platform::GzipFile& stream, const Entry& entry, const std::string& file) {
  // An existing file of the same name is truncated and written over.
  platform::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) return Error{"cannot create " + file + ": " + std::strerror(errno)};
  std::vector<std::uint8_t> block(kBlockSize);
  for (std::int64_t left = entry.size; left > 0;) {
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockSize));
    if (platform::Status read = stream.readExactly(std::span(block).first(piece)); !read)
      return Error{"the file " + entry.name + ": " + read.error()};
    // A short write counts as a failure.
    if (::write(out.get(), block.data(), piece) != static_cast<ssize_t>(piece))
      return Error{"cannot write " + file + ": " + std::strerror(errno)};
    left -= static_cast<std::int64_t>(piece);
  }
  // release keeps UniqueFd from closing the descriptor again, and the result of close is checked
  // because a write error can appear only then.
  if (::close(out.release()) != 0) return Error{"cannot write " + file + ": " + std::strerror(errno)};
  return {};
}

}  // namespace

platform::Status WriteLayoutArchive(const LayoutView& view, const std::string& archivePath, std::string_view description,
                                    const LayoutWriteContext& context, const ArchiveNotice& notice) {
  std::vector<PackedImage> images = imagesOf(view, notice);
  for (PackedImage& image : images) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(image.path, error);
    if (error) return Error{"cannot read the image " + image.path + ": " + error.message()};
    // Directory sizes are signed 32-bit numbers, so larger images cannot be described.
    if (size > static_cast<std::uintmax_t>(INT32_MAX)) return Error{"the image " + image.path + " is too large to pack"};
    image.size = static_cast<std::int32_t>(size);
  }
  platform::Result<std::string> layout = packedLayout(view, images, context);
  if (!layout) return Error{layout.error()};
  const std::vector<std::uint8_t>& settings = context.driver.settings;
  if (layout->size() > static_cast<std::size_t>(kMaxLayoutSize) || settings.size() > static_cast<std::size_t>(kMaxSettingsSize))
    return Error{"the layout is too large to pack"};

  // The head and the whole directory are zero-filled and built in memory before anything is
  // written.
  std::vector<std::uint8_t> head(kHeadLength + (images.size() + 2) * kEntryLength, 0);
  const std::span<std::uint8_t> bytes(head);
  putText(bytes.subspan(0, kMagicField), kMagic);
  putText(bytes.subspan(kDescriptionOffset, kDescriptionField),
          platform::cutAtCharBoundary(description, kMaxDescription));
  platform::storeLE<std::int32_t>(bytes, kCountOffset, static_cast<std::int32_t>(images.size() + 2));
  std::size_t at = kHeadLength;
  auto entry = [&](std::string_view name, std::size_t size) {
    putText(bytes.subspan(at, kEntryNameField), name);
    platform::storeLE<std::int32_t>(bytes, at + kEntrySizeOffset, static_cast<std::int32_t>(size));
    at += kEntryLength;
  };
  // The directory order is the data order: layout, settings record, then the images in the order
  // they are copied below; the reader depends on this.
  entry(kLayoutEntry, layout->size());
  entry(kSettingsEntry, settings.size());
  for (const PackedImage& image : images) entry(image.entry, static_cast<std::size_t>(image.size));

  // The archive is built in a staging folder of the temporary folder, so the destination never
  // holds a partial archive.
  platform::Result<std::string> temporary = platform::tempFolder();
  if (!temporary) return Error{temporary.error()};
  platform::Result<platform::StagingFolder> staging = platform::StagingFolder::create(*temporary, "archive");
  if (!staging) return Error{staging.error()};
  const std::string built = platform::joinPath(staging->path(), "archive.lsd");
  platform::Result<platform::GzipFile> stream = platform::GzipFile::openForWriting(built);
  if (!stream) return Error{stream.error()};
  platform::Status status = stream->write(head);
  if (status) status = stream->write(std::span(reinterpret_cast<const std::uint8_t*>(layout->data()), layout->size()));
  if (status) status = stream->write(settings);
  for (const PackedImage& image : images) {
    if (!status) break;
    status = copyInto(*stream, image);
  }
  // A close error is kept only when nothing failed earlier, so the first error is the one
  // reported.
  if (platform::Status closed = stream->close(); status && !closed) status = closed;
  if (!status) return Error{"cannot write the archive " + archivePath + ": " + status.error()};
  return moveFile(built, archivePath);
}

platform::Status ReadLayoutArchive(LayoutView& view, const std::string& archivePath,
                                   const LayoutArchiveReadHooks& hooks) {
  platform::Result<platform::GzipFile> stream = platform::GzipFile::openForReading(archivePath);
  if (!stream) return Error{stream.error()};
  platform::Result<std::vector<Entry>> entries = readDirectory(*stream);
  if (!entries) return Error{entries.error()};

  // The folder beside the archive, named like it without its extension; the files are
  // unpacked inside it first.
  const std::string parent(platform::folderOf(archivePath));
  std::string name(platform::fileNameOf(archivePath));
  // "jobs.lsd" gives the folder "jobs"; a name starting with its only dot, such as ".lsd", is kept
  // whole.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  CreatedFolder folder{platform::joinPath(parent.empty() ? "." : parent, name)};
  std::error_code error;
  // create_directory reports false without an error when the folder exists; an existing folder is
  // then kept even if the read fails.
  folder.created = fs::create_directory(folder.path, error);
  if (error) return Error{"cannot create the folder " + folder.path + ": " + error.message()};
  // The staging folder sits inside the target folder, so the final moves are renames on one file
  // system.
  platform::Result<platform::StagingFolder> staging = platform::StagingFolder::create(folder.path, "archive");
  if (!staging) return Error{staging.error()};

  std::optional<std::string> layout, settings;
  std::vector<std::string> unpacked;
  // The stream is read in directory order, each entry's data following the previous one.
  for (const Entry& entry : *entries) {
    if (entry.name == kLayoutEntry || entry.name == kSettingsEntry) {
      platform::Result<std::string> bytes =
          readToMemory(*stream, entry, entry.name == kLayoutEntry ? kMaxLayoutSize : kMaxSettingsSize);
      if (!bytes) return Error{bytes.error()};
      (entry.name == kLayoutEntry ? layout : settings) = std::move(bytes).value();
      continue;
    }
    if (platform::Status done = unpackFile(*stream, entry, platform::joinPath(staging->path(), entry.name)); !done)
      return done;
    unpacked.push_back(entry.name);
  }
  if (!layout) return Error{"the archive holds no layout"};
  // The layout is checked before anything is moved into place.
  LayoutView probe;
  LayoutReadHooks noFiles;
  noFiles.readChart = [](const std::string&) -> platform::Result<ColorChartFile> { return Error{"not read"}; };
  if (platform::Status checked = ReadLayoutText(probe, *layout, "", noFiles); !checked) return checked;

  // The whole archive has read: its images go to their place.
  for (const std::string& image : unpacked) {
    const std::string target = platform::joinPath(folder.path, image);
    const std::string source = platform::joinPath(staging->path(), image);
    if (!fs::exists(source, error)) continue;  // a name listed twice went with its first listing
    // Only a non-empty regular file asks before it is replaced; declining keeps it, and without
    // askReplace every image replaces its target.
    if (fs::is_regular_file(target, error) && fs::file_size(target, error) > 0 && hooks.askReplace &&
        !hooks.askReplace("File " + image + " already exists. Do you want to replace it?")) {
      continue;
    }
    if (platform::Status moved = moveFile(source, target); !moved) return moved;
  }
  // From here on the folder stays, even if the layout fails to read below.
  folder.created = false;

  // The folder path with a trailing slash lets the layout's bare image names resolve to the
  // unpacked files.
  if (platform::Status read = ReadLayoutText(view, *layout, folder.path + "/", hooks.layout); !read) return read;
  if (settings && hooks.adoptJobSettings) {
    const std::string file = platform::joinPath(staging->path(), std::string(kSettingsEntry));
    // The settings record is written into the staging folder and handed over by its path.
    std::ofstream(file, std::ios::binary).write(settings->data(), static_cast<std::streamsize>(settings->size()));
    hooks.adoptJobSettings(file);
  }
  return {};
}
