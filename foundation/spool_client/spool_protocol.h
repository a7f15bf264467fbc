#pragma once
// The spool command protocol, shared by the spool command service (svcnetd) and its
// client: the port, the opening exchange, the command codes and the sizes of every
// fixed-width field and record on the wire.
//
// A connection opens with the client's byte-order word (0x01020304 as the client stores
// it) and the server's one byte 0x01. Then each command is "QVR" and a code byte, its
// request fields, and its reply. Integers marked "client order" travel in the client's
// byte order (the server converts); the others are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace spool_protocol {

inline constexpr std::uint16_t kDefaultPort = 51470;
inline constexpr std::uint32_t kByteOrderWord = 0x01020304;
inline constexpr std::uint8_t kHandshakeReply = 0x01;
inline constexpr std::array<std::uint8_t, 3> kCommandTag = {'Q', 'V', 'R'};
inline constexpr std::size_t kCommandSize = 4;

enum Code : std::uint8_t {
  kClose = 0,            // no reply; the server closes the connection
  kJobList = 1,          // reply: L (client order), L bytes of job records
  kPrinterList = 2,      // reply: list file (first byte, n client order, n bytes) or one 0 byte
  kStoreSpoolFile = 3,   // char[16] name, n (client order), n bytes; reply one byte
  kGamutFile = 4,        // char[100] folder, char[40] name; reply time, size (client order), bytes
  kNewJobId = 5,         // reply 16 bytes, a NUL-terminated id
  kCancelJob = 6,        // char[16] id; reply one byte
  kDeleteFile = 7,       // char[512] path; reply one byte
  kHandOver = 8,         // no reply; the connection goes to the print program
  kTexts = 9,            // char[80], char[80]; no reply, the connection ends
  kScannerList = 10,     // as kPrinterList
  kGamutList = 11,       // char[80] folder; reply count (client order), count x 48 bytes
  kQueueLayout = 23,     // n (LE), n bytes name, m (LE), m bytes layout; reply exit code (LE)
};

// Request field widths.
inline constexpr std::size_t kSpoolNameField = 16;
inline constexpr std::size_t kGamutFolderField = 100;
inline constexpr std::size_t kGamutNameField = 40;
inline constexpr std::size_t kJobIdField = 16;
inline constexpr std::size_t kPathField = 512;
inline constexpr std::size_t kTextField = 80;
inline constexpr std::size_t kGamutListFolderField = 80;

// The job list's record, and where its fields lie.
inline constexpr std::size_t kJobRecordSize = 1248;
inline constexpr std::size_t kJobStatusCodeOffset = 1;
inline constexpr std::size_t kJobDocumentOffset = 2;
inline constexpr std::size_t kJobStatusTextOffset = 82;
inline constexpr std::size_t kJobPrinterOffset = 162;
inline constexpr std::size_t kJobTextFieldSize = 80;
inline constexpr std::size_t kJobKeyOffset = 922;
inline constexpr std::size_t kJobKeySize = 36;
inline constexpr std::size_t kJobMachineOffset = 958;
inline constexpr std::size_t kJobUserOffset = 1022;
inline constexpr std::size_t kJobNameFieldSize = 64;

// One entry of the gamut list: name (char[40]), cfgSize (LE), profileTime (client order).
inline constexpr std::size_t kGamutEntrySize = 48;
inline constexpr std::size_t kGamutEntryNameSize = 40;
inline constexpr std::size_t kGamutEntryCfgSizeOffset = 40;
inline constexpr std::size_t kGamutEntryProfileTimeOffset = 44;

inline constexpr std::size_t kJobIdSize = 16;
// Gamut files travel in blocks of this size.
inline constexpr std::size_t kFileBlockSize = 8192;

// The 32-bit integers of one connection: little-endian, or reversed for a client whose
// byte-order word did not arrive as 04 03 02 01.
struct ByteOrder {
  bool reversed = false;

  // From the four bytes of the byte-order word as received.
  static ByteOrder FromWord(std::span<const std::uint8_t, 4> word) {
    return {!(word[0] == 0x04 && word[1] == 0x03 && word[2] == 0x02 && word[3] == 0x01)};
  }

  std::array<std::uint8_t, 4> Encode(std::int32_t value) const {
    const auto bits = static_cast<std::uint32_t>(value);
    std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                      static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    if (reversed) bytes = {bytes[3], bytes[2], bytes[1], bytes[0]};
    return bytes;
  }

  std::int32_t Decode(std::span<const std::uint8_t, 4> bytes) const {
    const std::array<std::uint8_t, 4> le =
        reversed ? std::array<std::uint8_t, 4>{bytes[3], bytes[2], bytes[1], bytes[0]}
                 : std::array<std::uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
    return static_cast<std::int32_t>(std::uint32_t{le[0]} | std::uint32_t{le[1]} << 8 | std::uint32_t{le[2]} << 16 |
                                     std::uint32_t{le[3]} << 24);
  }
};

inline constexpr ByteOrder kLittleEndian{};

// The byte-order word as this machine stores it.
inline std::array<std::uint8_t, 4> NativeByteOrderWord() {
  std::array<std::uint8_t, 4> bytes{};
  const std::uint32_t word = kByteOrderWord;
  static_assert(sizeof word == bytes.size());
  std::memcpy(bytes.data(), &word, sizeof word);
  return bytes;
}

}  // namespace spool_protocol
