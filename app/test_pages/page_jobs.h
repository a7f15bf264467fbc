#pragma once
// The one way the workstation queues a page it writes itself (the test pages, the
// calibration wizard's pages): the calibration's settings record read for the job, a
// job name reserved in the printer's queue, the page written into the job's layout file
// and the job queued with the record. A page given up leaves nothing in the queue folder,
// and the operator is told why.
//
// User-interface thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CQueStatus;

namespace test_pages {

class TestPagesHost;

// An internal job's name starts with "!": it is neither logged nor kept after printing.
enum class JobKind { kInternal, kOrdinary };

class PageJobs {
 public:
  PageJobs(CQueStatus& queue, TestPagesHost& host) : queue_(queue), host_(host) {}

  // The job settings record kept in the calibration's folder; nothing when it cannot be
  // read (reported).
  std::optional<std::vector<std::uint8_t>> ReadCalibrationSettings(std::string_view calibrationName);
  // True when the job is in the queue.
  bool QueuePage(std::string_view description, std::span<const std::uint8_t> record, const std::string& page,
                 JobKind kind);

 private:
  CQueStatus& queue_;
  TestPagesHost& host_;
};

}  // namespace test_pages
