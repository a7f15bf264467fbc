#include "printsrv/file_port_job.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "printsrv/job_loop.h"

platform::Result<std::vector<std::uint8_t>> PrintHeadJobIntoFile(const FilePortJob& job) {
  // A port file left from an earlier job would be written over, not replaced: the bytes
  // read back are this job's only.
  std::error_code ignored;
  std::filesystem::remove(job.port, ignored);
  PrintServerOptions options;
  options.dataFolder = job.dataFolder;
  options.programFolder = job.programFolder;
  options.sleep = [](std::chrono::milliseconds) {};  // its pauses wait for no one here
  options.openCalibration = job.openCalibration;
  const ServerOutcome outcome = PrintServerMain(job.printer, options);
  if (outcome != ServerOutcome::kCompleted)
    return platform::Error{"the print server ended with outcome " + std::to_string(static_cast<int>(outcome))};
  std::ifstream in(job.port, std::ios::binary);
  if (!in) return platform::Error{job.port.string() + ": the printer wrote nothing"};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
