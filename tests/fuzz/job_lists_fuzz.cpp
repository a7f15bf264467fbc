// The workstation's job lists, which other programs and people edit by hand: the new jobs
// list (ListaLavori.txt), the customer list and a print sequence (.wzs). The first input
// byte chooses the file, the rest is its content. Whatever a file holds, what is read keeps
// the fields' limits and reads back the same once written.

#include <string>

#include "app/customers/customer_list.h"
#include "app/newjobs/new_jobs_file.h"
#include "app/sequences/sequence_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

void readNewJobs(std::span<const std::uint8_t> bytes) {
  const std::string path = fuzz::writeFile("NewJobsToPrint/ListaLavori.txt", bytes);
  const auto entries = ReadNewJobsFile(path, kNow);
  if (!entries) return;
  for (const NewJobEntry& entry : *entries) {
    fuzz::expect(entry.id.size() <= NewJobEntry::kIdBytes && entry.remark.size() <= NewJobEntry::kRemarkBytes &&
                     entry.customer.size() <= NewJobEntry::kCustomerBytes,
                 "a new job field longer than its width");
  }
  fuzz::expect(static_cast<bool>(WriteNewJobsFile(path, *entries)), "the list read could not be written back");
  const auto again = ReadNewJobsFile(path, kNow);
  fuzz::expect(again && again->size() == entries->size(), "the list written back holds another number of jobs");
}

void readCustomers(std::span<const std::uint8_t> bytes) {
  const std::string path = fuzz::writeFile("customers.list", bytes);
  const auto names = ReadCustomersFile(path);
  if (!names) return;
  fuzz::expect(static_cast<bool>(WriteCustomersFile(path, *names)), "the customers read could not be written back");
  const auto again = ReadCustomersFile(path);
  fuzz::expect(again && *again == *names, "the customers written back read differently");
}

void readSequence(std::span<const std::uint8_t> bytes) {
  const std::string path = fuzz::writeFile("sequence.wzs", bytes);
  const auto lines = ReadSequenceFile(path);
  if (!lines) return;
  for (const SequenceLine& line : *lines) {
    fuzz::expect(line.repeat >= 0 && line.repeat <= PrintSequence::kMaxRepeat, "a repeat outside 0..5");
    fuzz::expect(line.whiteMode >= 0 && line.whiteMode <= kMaxWhiteMode, "a white mode outside 0..3");
    fuzz::expect(line.calibrationName.size() <= kMaxSequenceNameBytes, "a calibration name longer than its field");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: readNewJobs(file); break;
    case 1: readCustomers(file); break;
    default: readSequence(file); break;
  }
  return 0;
}
