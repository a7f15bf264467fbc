// Spool command requests as a hostile client may send them: the byte-order word, then
// commands with their fields and bodies. Whatever arrives, a name that passes is one safe
// path component, a folder is one or empty, and no size beyond its limit is taken.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "spoolsvc/spool_request.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

class InputSource : public spoolsvc::RequestSource {
 public:
  explicit InputSource(std::span<const std::uint8_t> input) : input_(input) {}
  bool Read(std::span<std::uint8_t> bytes) override {
    if (input_.size() < bytes.size()) return false;
    std::memcpy(bytes.data(), input_.data(), bytes.size());
    input_ = input_.subspan(bytes.size());
    return true;
  }
  // Skips a body; false when it is longer than what is left.
  bool Skip(std::size_t length) {
    if (input_.size() < length) return false;
    input_ = input_.subspan(length);
    return true;
  }

 private:
  std::span<const std::uint8_t> input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputSource source(std::span(data, size));
  std::array<std::uint8_t, 4> word{};
  if (!source.Read(word)) return 0;
  const spool_protocol::ByteOrder order = spool_protocol::ByteOrder::FromWord(word);
  for (;;) {
    std::array<std::uint8_t, 4> command{};
    if (!source.Read(command) || std::memcmp(command.data(), "QVR", 3) != 0) return 0;
    const spoolsvc::SpoolRequest request = spoolsvc::ReadRequest(command[3], source, order, "/data/Corvane/spool");
    if (request.state != spoolsvc::RequestState::kComplete) return 0;
    if (request.name) fuzz::expect(spoolsvc::IsSafeComponent(*request.name), "a name that is no single component");
    if (request.folder)
      fuzz::expect(request.folder->empty() || spoolsvc::IsSafeComponent(*request.folder), "an unsafe folder");
    fuzz::expect(request.bodyLength <= spoolsvc::kMaxSpoolFileBytes, "a body beyond its limit");
    if (!source.Skip(request.bodyLength)) return 0;
  }
}
