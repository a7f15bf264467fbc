/*
 * Loads the row compressor library at run time and wraps its one function behind RowCompressor.
 * LoadRowCompressor opens the library in the program folder and looks up wringData. If either step
 * fails it logs and returns null, and the rows are then stored plain. The LibraryCompressor it
 * returns owns the library handle, so its function pointer is usable only while that object lives.
 */
#include "netjob/row_compressor.h"

#include <dlfcn.h>

#include "foundation/log/debug_log.h"

namespace netjob {
namespace {

using WringData = int (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t*,
                          std::int32_t*, std::int32_t*, std::uint8_t*, std::int32_t*, std::int32_t*, std::uint8_t*,
                          std::int32_t*, std::int32_t*, std::uint8_t*, std::int32_t*, std::int32_t*, std::uint8_t*);

class LibraryCompressor final : public RowCompressor {
 public:
  LibraryCompressor(void* library, WringData function) : library_(library), function_(function) {}
  ~LibraryCompressor() override { ::dlclose(library_); }

  bool Compress(std::int32_t tagValue57, std::int32_t width, std::int32_t rowTag, std::span<std::uint32_t> words,
                CompressedRow& out) override {
    // The lengths start at zero and each buffer is sized to kStreamBytes before the call, because
    // the library writes into the buffers it is handed.
    out.lengths.fill(0);
    for (std::vector<std::uint8_t>& stream : out.streams) stream.resize(kStreamBytes);
    const int result = function_(tagValue57, 0, width, rowTag, static_cast<std::int32_t>(words.size()), words.data(),
                                 &out.tags[0], &out.lengths[0], out.streams[0].data(), &out.tags[1], &out.lengths[1],
                                 out.streams[1].data(), &out.tags[2], &out.lengths[2], out.streams[2].data(),
                                 &out.tags[3], &out.lengths[3], out.streams[3].data());
    // A negative result is a failed call. Lengths count 32-bit words, so the check below admits at
    // most 25000 words a stream.
    if (result < 0) return false;
    // A stream longer than its buffer cannot be trusted.
    for (std::int32_t length : out.lengths)
      if (length < 0 || static_cast<std::size_t>(length) * 4 > kStreamBytes) return false;
    return true;
  }

 private:
  void* library_;
  WringData function_;
};

}  // namespace

std::unique_ptr<RowCompressor> LoadRowCompressor(const std::filesystem::path& programFolder) {
  const std::filesystem::path file = programFolder / kRowCompressorFile;
  // RTLD_NOW resolves every symbol at load, so a library with unresolved dependencies fails here
  // rather than at its first call; RTLD_LOCAL keeps its symbols from binding to others.
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    LogPrintf("Row compressor %s not loaded: rows are stored plain\r\n", file.c_str());
    return nullptr;
  }
  auto function = reinterpret_cast<WringData>(::dlsym(library, "wringData"));
  if (function == nullptr) {
    LogPrintf("Row compressor %s has no wringData: rows are stored plain\r\n", file.c_str());
    ::dlclose(library);
    return nullptr;
  }
  return std::make_unique<LibraryCompressor>(library, function);
}

}  // namespace netjob
