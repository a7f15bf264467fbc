// The head records of the spool files, as the spool command service lists them in its job
// list: the input is laid over an empty spool folder as named files (folder_overlay.h).
// Each "*.spl" plain file of at least one record's length gives one record of the list:
// its head, byte for byte, but for the machine field, whose letters up to its end are
// upper-cased; no other file gives one.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "foundation/spool_client/spool_protocol.h"
#include "platform/paths.h"
#include "spoolsvc/job_list.h"
#include "tests/fuzz/folder_overlay.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
namespace p = spool_protocol;

using Bytes = std::vector<std::uint8_t>;

std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

// Whether `record` is the listed form of the spool file `file`.
bool listsFile(std::span<const std::uint8_t> record, std::span<const std::uint8_t> file) {
  const std::size_t machine = p::kJobMachineOffset;
  const std::size_t machineEnd = machine + p::kJobNameFieldSize;
  if (!std::equal(record.begin(), record.begin() + machine, file.begin()) ||
      !std::equal(record.begin() + machineEnd, record.end(), file.begin() + machineEnd))
    return false;
  bool ended = false;
  for (std::size_t i = machine; i < machineEnd; ++i) {
    ended = ended || file[i] == 0;
    if (record[i] != (ended ? file[i] : upper(file[i]))) return false;
  }
  return true;
}

// The first record's length of a file, which may be large and sparse.
Bytes headOf(const fs::path& file) {
  Bytes head(p::kJobRecordSize);
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = fuzz::privateFolder() / "spool";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fuzz::LayOverFolder(folder, std::span(data, size));

  std::vector<Bytes> heads;
  std::size_t spoolFiles = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !platform::matchesWildcard("*.spl", name) || !entry.is_regular_file()) continue;
    ++spoolFiles;
    if (entry.file_size() >= p::kJobRecordSize) heads.push_back(headOf(entry.path()));
  }

  spoolsvc::PrinterTable table;
  const Bytes list = spoolsvc::BuildJobList(nullptr, table, folder.string());
  fuzz::expect(list.size() % p::kJobRecordSize == 0, "the job list holds a part of a record");
  const std::size_t records = list.size() / p::kJobRecordSize;
  fuzz::expect(records <= spoolsvc::kMaxSpoolFiles, "the job list holds more spool files than it may");
  if (spoolFiles <= spoolsvc::kMaxSpoolFiles)
    fuzz::expect(records == heads.size(), "the job list leaves out a spool file or adds one");
  for (std::size_t index = 0; index < records; ++index) {
    const auto record = std::span(list).subspan(index * p::kJobRecordSize, p::kJobRecordSize);
    const auto file = std::find_if(heads.begin(), heads.end(), [&](const Bytes& head) { return listsFile(record, head); });
    fuzz::expect(file != heads.end(), "a job list record is no spool file's head");
    heads.erase(file);
  }
  return 0;
}
