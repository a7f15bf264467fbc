/*
 * Turns the bytes after a command code into a SpoolRequest. ReadRequest picks the fields by code,
 * reads each one whole through the RequestSource, and passes every network name through the
 * component checks before it stores the name. When a field does not fully arrive, the request is
 * marked incomplete; when an announced size is out of bounds, it is marked refused. A name that
 * fails its check is left empty while the request stays complete, so the caller decides what to
 * answer. Body bytes are never read here: bodyLength tells the caller how many follow.
 */
#include "spoolsvc/spool_request.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace spoolsvc {
namespace {

using spool_protocol::ByteOrder;

// Reads a fixed-width field and gives its text, nothing when it did not all arrive.
bool ReadField(RequestSource& source, std::size_t width, std::optional<std::string>& text) {
  std::vector<std::uint8_t> field(width);
  if (!source.Read(field)) return false;
  // The field is consumed whole even when its text is invalid, so the next field starts at the
  // right byte. Only a short read fails; a field without a NUL still returns true, with the text
  // set to nothing.
  text = FieldText(field);
  return true;
}

bool ReadInt(RequestSource& source, ByteOrder order, std::int32_t& value) {
  std::array<std::uint8_t, 4> bytes{};
  if (!source.Read(bytes)) return false;
  value = order.Decode(bytes);
  return true;
}

std::optional<std::string> SafeName(std::optional<std::string> text) {
  if (text && IsSafeComponent(*text)) return text;
  return std::nullopt;
}

std::optional<std::string> SafeFolder(std::optional<std::string> text) {
  // Unlike a name, an empty folder text is kept as empty instead of being turned into nothing.
  if (text && (text->empty() || IsSafeComponent(*text))) return text;
  return std::nullopt;
}

bool ParseDecimal(std::string_view text, int& value) {
  // The first-character check refuses the leading '-' that from_chars would accept for int. The
  // end check refuses trailing bytes, so "12x" fails while "0012" gives 12. A value past int's
  // range fails through the error code.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::string> FieldText(std::span<const std::uint8_t> field) {
  // The first NUL ends the text: the bytes 'A','B',0,'C' give "AB".
  const void* end = std::memchr(field.data(), 0, field.size());
  if (end == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(field.data()),
                     static_cast<const std::uint8_t*>(end) - field.data());
}

bool IsSafeComponent(std::string_view name) {
  // Any ".." inside the name is refused, so "a..b" fails too, not only the component "..".
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

std::optional<PrinterJobKey> ParsePrinterJobKey(std::string_view text) {
  if (text.empty() || text.front() != '*') return std::nullopt;
  // The search starts after the '*'. "*3-17" gives printer 3 and job 17. "*-5" fails on its empty
  // printer text, and "*3-4-5" fails because "4-5" has trailing bytes.
  const std::size_t dash = text.find('-', 1);
  if (dash == std::string_view::npos) return std::nullopt;
  PrinterJobKey key;
  if (!ParseDecimal(text.substr(1, dash - 1), key.printerIndex) || !ParseDecimal(text.substr(dash + 1), key.jobId))
    return std::nullopt;
  return key;
}

std::optional<std::string> SpoolFolderFileName(std::string_view path, std::string_view spoolFolder) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return SafeName(std::string(path));
  std::string_view folder = path.substr(0, slash);
  while (spoolFolder.size() > 1 && spoolFolder.back() == '/') spoolFolder.remove_suffix(1);
  // Trailing slashes of the spool folder are dropped first, leaving a lone "/" as it is. So with
  // spool folder "/var/spool/", the path "/var/spool/a.prn" gives "a.prn", while
  // "/var/spool/sub/a.prn" has another folder and gives nothing. An empty spool folder matches
  // nothing.
  if (spoolFolder.empty() || folder != spoolFolder) return std::nullopt;
  return SafeName(std::string(path.substr(slash + 1)));
}

SpoolRequest ReadRequest(std::uint8_t code, RequestSource& source, ByteOrder order, std::string_view spoolFolder) {
  namespace p = spool_protocol;
  SpoolRequest request;
  request.code = code;
  // Both exits return the request as read so far, with only its state changed.
  const auto incomplete = [&request] {
    request.state = RequestState::kIncomplete;
    return request;
  };
  const auto refused = [&request] {
    request.state = RequestState::kRefusedSize;
    return request;
  };
  std::optional<std::string> text;
  switch (code) {
    case p::kStoreSpoolFile: {
      if (!ReadField(source, p::kSpoolNameField, text)) return incomplete();
      // A refused name does not stop the read: the length is still taken, so the body can be
      // accounted for.
      request.name = SafeName(std::move(text));
      std::int32_t length = 0;
      if (!ReadInt(source, order, length)) return incomplete();
      // A length of 0 is taken here as an empty body, unlike code 23, which needs at least 1.
      if (length < 0 || static_cast<std::uint32_t>(length) > kMaxSpoolFileBytes) return refused();
      request.bodyLength = static_cast<std::uint32_t>(length);
      return request;
    }
    case p::kGamutFile:
      if (!ReadField(source, p::kGamutFolderField, text)) return incomplete();
      request.folder = SafeFolder(std::move(text));
      if (!ReadField(source, p::kGamutNameField, text)) return incomplete();
      request.name = SafeName(std::move(text));
      return request;
    case p::kCancelJob:
      if (!ReadField(source, p::kJobIdField, text)) return incomplete();
      // A text starting with '*' is tried only as a job key. If it does not parse, both jobKey and
      // name stay nothing.
      if (text && !text->empty() && text->front() == '*') request.jobKey = ParsePrinterJobKey(*text);
      else request.name = SafeName(std::move(text));
      return request;
    case p::kDeleteFile:
      if (!ReadField(source, p::kPathField, text)) return incomplete();
      // A field with no NUL leaves name as nothing.
      if (text) request.name = SpoolFolderFileName(*text, spoolFolder);
      return request;
    case p::kTexts:
      // Two texts whose meaning nobody settled: read so that the request is whole.
      if (!ReadField(source, p::kTextField, text) || !ReadField(source, p::kTextField, text)) return incomplete();
      return request;
    case p::kGamutList:
      if (!ReadField(source, p::kGamutListFolderField, text)) return incomplete();
      request.folder = SafeFolder(std::move(text));
      return request;
    case p::kQueueLayout: {
      // The sizes of this command are little-endian whatever the client's order.
      std::int32_t length = 0;
      if (!ReadInt(source, p::kLittleEndian, length)) return incomplete();
      if (length < 1 || static_cast<std::uint32_t>(length) > kMaxCalibrationNameBytes) return refused();
      // One extra zero byte after the read bytes gives FieldText a NUL, so a name that fills all
      // 40 bytes still counts as text. An embedded NUL cuts the name earlier.
      std::vector<std::uint8_t> nameBytes(static_cast<std::size_t>(length) + 1, 0);
      if (!source.Read(std::span(nameBytes).first(static_cast<std::size_t>(length)))) return incomplete();
      request.name = SafeName(FieldText(nameBytes));
      if (!ReadInt(source, p::kLittleEndian, length)) return incomplete();
      if (length < 1 || static_cast<std::uint32_t>(length) > kMaxLayoutBytes) return refused();
      request.bodyLength = static_cast<std::uint32_t>(length);
      return request;
    }
    default:
      return request;
  }
}

}  // namespace spoolsvc
