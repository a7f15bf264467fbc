/*
 * Reads the overlay entries off the front of the input one at a time. LayOverFolder takes each
 * name, offset and length, then skips, removes or lays the entry. Lay writes the bytes at the
 * offset.
 */
#include "tests/fuzz/folder_overlay.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "platform/byte_order.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos;
}

void Lay(const fs::path& path, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  const bool patch = (offset & kPatchBit) != 0;
  const off_t at = off_t(offset & ~kPatchBit);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  expect(fd >= 0, "an entry's file cannot be opened");
  // Without the patch bit the file is cut or grown to end right after the bytes: offset 10 with 4
  // bytes leaves a 14-byte file. With it, the length is left as it was.
  bool written = patch || ::ftruncate(fd, at + off_t(bytes.size())) == 0;
  // Past the old end the file reads as zeros up to the offset, and takes no room there.
  for (std::size_t done = 0; written && done < bytes.size();) {
    // pwrite may write less than asked; the loop goes on from there, and a zero or failed write
    // stops it.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + off_t(done));
    written = n > 0;
    if (written) done += std::size_t(n);
  }
  ::close(fd);
  expect(written, "an entry's file cannot be written");
}

}  // namespace

void LayOverFolder(const fs::path& folder, std::span<const std::uint8_t> input) {
  constexpr std::size_t kFields = 8;
  while (!input.empty()) {
    const std::string_view rest(reinterpret_cast<const char*>(input.data()), input.size());
    const std::size_t end = rest.find('\0');
    // The NUL must be followed by the 8 bytes of offset and length, or the run ends.
    if (end == std::string_view::npos || input.size() - end - 1 < kFields) return;
    const std::string_view name = rest.substr(0, end);
    const auto offset = platform::loadLE<std::uint32_t>(input, end + 1);
    const auto length = platform::loadLE<std::uint32_t>(input, end + 5);
    input = input.subspan(end + 1 + kFields);
    if ((offset & ~kPatchBit) > kMaxOverlayOffset) return;
    // A removal takes no bytes.
    const std::span<const std::uint8_t> bytes =
        length == kRemoveLength ? input.first(0) : input.first(std::min<std::size_t>(length, input.size()));
    input = input.subspan(bytes.size());
    // The entry's bytes are already consumed, so skipping it keeps the next entry aligned.
    if (!IsPlainFileName(name)) continue;
    const fs::path path = folder / std::string(name);
    if (length == kRemoveLength) {
      std::error_code ignored;
      fs::remove(path, ignored);
      continue;
    }
    // The folder's own subfolders are not files to lay bytes over.
    if (fs::is_directory(path)) continue;
    Lay(path, offset, bytes);
  }
}

}  // namespace fuzz
