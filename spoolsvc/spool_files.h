#pragma once
// The files the spool command service reads, writes and deletes. Every name that reaches
// these functions was checked to be one path component (spool_request.h); on top of that
// no symbolic link is followed and only plain files are opened, so no request reaches
// outside the spool and gamut folders nor blocks on a pipe.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/spool_client/spool_protocol.h"
#include "platform/unique_fd.h"
#include "spoolsvc/spool_request.h"

namespace spoolsvc {

// Gamut files above this size are not offered: their size does not fit the reply.
inline constexpr std::int64_t kMaxServedFileBytes = 0x7fffffff;

// A plain file opened for sending.
struct OpenedFile {
  platform::UniqueFd fd;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
};

// Opens `path` (its last component not a link) for reading when it is a plain file.
std::optional<OpenedFile> OpenPlainFile(const std::string& path);

// Opens <gamutRoot>/<folder>/<name>.gamut, where neither the folder nor the file may be a
// link; `folder` may be empty (the root itself).
std::optional<OpenedFile> OpenGamutFile(const std::string& gamutRoot, const std::string& folder,
                                        const std::string& name);

// The gamut list of <gamutRoot>/<folder> (empty: the root): one 48-byte entry per plain
// "*.cfg" file, oldest first; its name is cut at its last ".", its profile time is that of
// the first plain file of name.gamut, name.icc and name.icm found (else 0). The count is
// the list's size / 48. A folder that cannot be opened lists nothing.
std::vector<std::uint8_t> GamutList(const std::string& gamutRoot, const std::string& folder,
                                    spool_protocol::ByteOrder order);

// Stores the `length` body bytes from `source` as <spoolFolder>/<name>.spl: they go to a
// hidden temporary file of the folder that becomes the spool file only once every byte
// is written, so a reader never sees half a file. Without a `name` (it failed its check)
// the bytes are read and dropped. Returns whether the file was stored; `bodyArrived` says
// whether all bytes came.
bool StoreSpoolFile(const std::string& spoolFolder, const std::optional<std::string>& name, std::uint32_t length,
                    RequestSource& source, bool& bodyArrived);

// Deletes <folder>/<fileName> when it is a plain file (a link is left alone).
bool DeletePlainFile(const std::string& folder, const std::string& fileName);

}  // namespace spoolsvc
