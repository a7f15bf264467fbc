/*
 * Opens, lists, stores and deletes the files the spool service serves. Each final path step
 * refuses symbolic links through O_NOFOLLOW or AT_SYMLINK_NOFOLLOW, and Opened accepts only plain
 * files. The gamut functions share OpenGamutFolder and look their files up relative to its
 * descriptor. StoreSpoolFile writes a hidden temporary file and renames it into place only after
 * fsync and close succeed.
 */
#include "spoolsvc/spool_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/byte_order.h"

namespace spoolsvc {
namespace {

namespace p = spool_protocol;

// O_NOFOLLOW makes the open fail on a final-component link, and O_NONBLOCK keeps the open of a
// FIFO from waiting for a writer.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

std::optional<OpenedFile> Opened(platform::UniqueFd fd) {
  struct stat status {};
  // An invalid descriptor, a failed fstat, or anything other than a regular file gives nullopt.
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Reads from now on block as usual; O_NONBLOCK only kept a pipe from stalling the open.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // Only the whole seconds of the modification time are kept.
  return OpenedFile{std::move(fd), status.st_size, status.st_mtim.tv_sec};
}

// The gamut folder: the root, or one folder in it that is no link.
platform::UniqueFd OpenGamutFolder(const std::string& gamutRoot, const std::string& folder) {
  // The root itself may be a link; only the subfolder opened below is refused as one. With an
  // empty folder the root's descriptor is returned, and with a failed root an invalid one.
  platform::UniqueFd root(::open(gamutRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root || folder.empty()) return root;
  return platform::UniqueFd(::openat(root.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

bool IsPlainFileAt(int folder, const std::string& name, struct stat& status) {
  // The status is filled for the caller, which uses its size and time.
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

bool EndsWithCfg(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view suffix = name.substr(name.size() - 4);
  // OR-ing with 0x20 lowers ASCII capitals, so both "a.cfg" and "A.CFG" match. A name under 4
  // characters never does.
  return suffix[0] == '.' && (suffix[1] | 0x20) == 'c' && (suffix[2] | 0x20) == 'f' && (suffix[3] | 0x20) == 'g';
}

struct CfgFile {
  std::string name;
  std::int64_t size = 0;
  std::int64_t modified = 0;
};

}  // namespace

std::optional<OpenedFile> OpenPlainFile(const std::string& path) {
  return Opened(platform::UniqueFd(::open(path.c_str(), kOpenFlags)));
}

std::optional<OpenedFile> OpenGamutFile(const std::string& gamutRoot, const std::string& folder,
                                        const std::string& name) {
  platform::UniqueFd parent = OpenGamutFolder(gamutRoot, folder);
  if (!parent) return std::nullopt;
  // ".gamut" is appended to the name, so "p" opens p.gamut.
  const std::string file = name + ".gamut";
  return Opened(platform::UniqueFd(::openat(parent.get(), file.c_str(), kOpenFlags)));
}

std::vector<std::uint8_t> GamutList(const std::string& gamutRoot, const std::string& folder, p::ByteOrder order) {
  std::vector<std::uint8_t> list;
  platform::UniqueFd parent = OpenGamutFolder(gamutRoot, folder);
  if (!parent) return list;
  // The listing reads through its own descriptor, so `parent` stays for the lookups.
  platform::UniqueDir dir(::fdopendir(::dup(parent.get())));
  if (!dir) return list;
  ::rewinddir(dir.get());

  std::vector<CfgFile> files;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat status {};
    // Hidden names (".", ".." among them), non-.cfg names and anything that is not a plain file,
    // links included, are skipped.
    if (name.front() == '.' || !EndsWithCfg(name) || !IsPlainFileAt(parent.get(), name, status)) continue;
    files.push_back({name, status.st_size, status.st_mtim.tv_sec});
  }
  // Oldest first; the name settles equal times, so the order does not depend on the folder.
  std::sort(files.begin(), files.end(), [](const CfgFile& a, const CfgFile& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
  });

  // Zero-filled, so name bytes past the text stay 0.
  list.resize(files.size() * p::kGamutEntrySize, 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::span<std::uint8_t> entry = std::span(list).subspan(i * p::kGamutEntrySize, p::kGamutEntrySize);
    // Cut at the last dot: "a.b.cfg" becomes "a.b".
    const std::string base = files[i].name.substr(0, files[i].name.rfind('.'));
    platform::storeFixedText(entry, 0, p::kGamutEntryNameSize, base);
    // The size is clamped to kMaxServedFileBytes so that it fits the 32-bit field. It is stored
    // little-endian, while the profile time below uses the requested order.
    platform::storeLE<std::int32_t>(entry, p::kGamutEntryCfgSizeOffset,
                                    static_cast<std::int32_t>(std::min<std::int64_t>(files[i].size, kMaxServedFileBytes)));
    std::int32_t profileTime = 0;
    for (const char* extension : {".gamut", ".icc", ".icm"}) {
      struct stat status {};
      if (IsPlainFileAt(parent.get(), base + extension, status)) {
        // The first plain file among .gamut, .icc and .icm supplies the time, cut to its low 32
        // bits.
        profileTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(status.st_mtim.tv_sec));
        break;
      }
    }
    const std::array<std::uint8_t, 4> time = order.Encode(profileTime);
    std::copy(time.begin(), time.end(), entry.begin() + p::kGamutEntryProfileTimeOffset);
  }
  return list;
}

bool StoreSpoolFile(const std::string& spoolFolder, const std::optional<std::string>& name, std::uint32_t length,
                    RequestSource& source, bool& bodyArrived) {
  platform::UniqueFd folder;
  platform::UniqueFd temporary;
  std::string temporaryName;
  if (name) {
    folder = platform::UniqueFd(::open(spoolFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) {
      // The leading dot hides the temporary file, and the XXXXXX is what mkostemp replaces.
      temporaryName = "." + *name + ".XXXXXX";
      // mkstemp needs a path; the folder's own descriptor keeps the later rename in it.
      std::string pattern = spoolFolder + "/" + temporaryName;
      temporary = platform::UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
      // mkostemp filled in the pattern, so the name is taken again from it after the folder and
      // its slash.
      temporaryName = pattern.substr(spoolFolder.size() + 1);
    }
  }

  bool written = static_cast<bool>(temporary);
  std::vector<std::uint8_t> block(p::kFileBlockSize);
  std::uint32_t left = length;
  // Set before the loop, so a zero length counts as arrived and stores an empty file.
  bodyArrived = true;
  while (left > 0) {
    const std::size_t size = std::min<std::size_t>(left, block.size());
    // A failed read ends the loop; otherwise the whole body is read even when nothing is written,
    // keeping the stream in step.
    if (!source.Read(std::span(block).first(size))) {
      bodyArrived = false;
      break;
    }
    left -= static_cast<std::uint32_t>(size);
    // Handles partial writes. A write returning 0 or less stops writing for the rest of the body.
    for (std::size_t done = 0; written && done < size;) {
      const ssize_t n = ::write(temporary.get(), block.data() + done, size - done);
      if (n <= 0) written = false;
      else done += static_cast<std::size_t>(n);
    }
  }
  // No name, no folder or no temporary file means nothing is stored, though the body was still
  // consumed.
  if (!temporary) return false;

  const std::string finalName = *name + ".spl";
  // fsync, then close, then rename, so the .spl name only ever shows complete data. renameat
  // replaces an existing file of that name.
  const bool stored = bodyArrived && written && ::fsync(temporary.get()) == 0 && temporary.close() == 0 &&
                      ::renameat(folder.get(), temporaryName.c_str(), folder.get(), finalName.c_str()) == 0;
  // The temporary file is removed on any failure, including a body that fell short.
  if (!stored) ::unlinkat(folder.get(), temporaryName.c_str(), 0);
  return stored;
}

bool DeletePlainFile(const std::string& folder, const std::string& fileName) {
  platform::UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  // A link, a folder or a missing name gives false without unlinking anything.
  if (!parent || !IsPlainFileAt(parent.get(), fileName, status)) return false;
  return ::unlinkat(parent.get(), fileName.c_str(), 0) == 0;
}

}  // namespace spoolsvc
