#pragma once
// Reading one command's request fields off a connection, and the checks that every name
// from the network passes before it comes near a file: the requests are unauthenticated,
// so a name is one path component of its folder or nothing at all.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/spool_client/spool_protocol.h"

namespace spoolsvc {

// Largest spool file (code 3) and layout (code 23) taken; a larger announced size ends
// the connection, since the bytes that follow can be neither stored nor skipped sensibly.
inline constexpr std::uint32_t kMaxSpoolFileBytes = 256u << 20;
inline constexpr std::uint32_t kMaxLayoutBytes = 256u << 20;
// A calibration name of code 23 holds 1..40 bytes (a NUL may end it early).
inline constexpr std::uint32_t kMaxCalibrationNameBytes = 40;

// Where the request bytes come from: a connection, or a buffer in the parser's tests.
class RequestSource {
 public:
  virtual ~RequestSource() = default;
  // Fills `bytes` whole; false when they did not all arrive.
  virtual bool Read(std::span<std::uint8_t> bytes) = 0;
};

// The text of a fixed-width field: its bytes before the first NUL; nothing when the field
// holds no NUL (a text that fills its field is not a text of this protocol).
std::optional<std::string> FieldText(std::span<const std::uint8_t> field);

// One path component: not empty, not "." or "..", no "/", "\", "..", control byte or DEL.
bool IsSafeComponent(std::string_view name);

// A spooler job named by a job key "*<printer index>-<job id>", both plain decimal
// numbers that fit an int; anything else is no key.
struct PrinterJobKey {
  int printerIndex = 0;
  int jobId = 0;
  bool operator==(const PrinterJobKey&) const = default;
};
std::optional<PrinterJobKey> ParsePrinterJobKey(std::string_view text);

// The file name a delete request (code 7) may name: a bare name, or an absolute path whose
// folder is the spool folder itself; in both cases one safe component. Nothing otherwise.
std::optional<std::string> SpoolFolderFileName(std::string_view path, std::string_view spoolFolder);

enum class RequestState {
  kComplete,     // every field arrived; body bytes (bodyLength) may still follow
  kIncomplete,   // the peer closed or went silent inside the request: nothing is done
  kRefusedSize,  // an announced size outside its limits: the connection ends
};

struct SpoolRequest {
  std::uint8_t code = 0;
  RequestState state = RequestState::kComplete;
  // The checked name of the request, nothing when it failed its check:
  //   3 spool name, 4 gamut name, 6 spool job id, 7 file in the spool folder,
  //   23 calibration name.
  std::optional<std::string> name;
  // 4 and 11: the gamut folder, a component or empty; nothing when it failed its check.
  std::optional<std::string> folder;
  // 6: a spooler job key in place of a name.
  std::optional<PrinterJobKey> jobKey;
  // 3 and 23: the bytes of the body that follow the fields, still unread.
  std::uint32_t bodyLength = 0;
};

// Reads the request fields of command `code` (the 4 command bytes already taken). The
// body of codes 3 and 23 is left for the caller, who streams it.
SpoolRequest ReadRequest(std::uint8_t code, RequestSource& source, spool_protocol::ByteOrder order,
                         std::string_view spoolFolder);

}  // namespace spoolsvc
