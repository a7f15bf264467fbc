// The one-time conversion of an older version's job log into log2.

#include "app/startup/job_log_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "platform/byte_order.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// One job in the older log layout. Width and height are in inches, and the conversion turns them
// into millimetres.
struct OldJob {
  std::string name, description, result;
  std::int32_t start, end;
  float widthInches, heightInches;
};

// The layout places name at bytes 0–19, description at 20–99, result at 100–179, little-endian
// start and end at 180 and 184, and width and height floats at 384 and 388.
std::vector<std::uint8_t> OldRecord(const OldJob& job) {
  std::vector<std::uint8_t> bytes(OldJobLogRecord::kSize, 0xEE);  // bytes the conversion must not read
  platform::storeFixedText(bytes, 0, 20, job.name);
  platform::storeFixedText(bytes, 20, 80, job.description);
  platform::storeFixedText(bytes, 100, 80, job.result);
  platform::storeLE<std::int32_t>(bytes, 180, job.start);
  platform::storeLE<std::int32_t>(bytes, 184, job.end);
  platform::storeLE<float>(bytes, 384, job.widthInches);
  platform::storeLE<float>(bytes, 388, job.heightInches);
  return bytes;
}

class JobLogConversionTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(done()); }

  fs::path done() const { return data.path() / "Que" / "Done"; }
  fs::path log2() const { return done() / "log2"; }

  // The records are concatenated, then extraBytes bytes of value 1 are appended as a partial
  // record the conversion must skip.
  void writeOldLog(const std::vector<OldJob>& jobs, std::size_t extraBytes = 0) const {
    std::vector<std::uint8_t> bytes;
    for (const OldJob& job : jobs) {
      std::vector<std::uint8_t> record = OldRecord(job);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    bytes.resize(bytes.size() + extraBytes, 1);
    std::ofstream(done() / "log", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // On a read failure it reports the error and returns an empty list, so the size assertions that
  // follow fail cleanly.
  std::vector<JobLogRecord> converted() const {
    auto records = joblog::ReadJobLog(log2().string());
    EXPECT_TRUE(records.ok()) << records.error();
    return records.ok() ? *records : std::vector<JobLogRecord>{};
  }

  test_support::ScratchFolder data;
};

TEST_F(JobLogConversionTest, EveryWholeRecordIsConvertedWithTheCalibrationOfItsJob) {
  writeOldLog({{"1A2B", "Roses.ldf", "OK", 1000, 1600, 10.0f, 2.5f}, {"1A2C", "Tulips", "Aborted", 2000, 2100, 0, 1}},
              100);
  // The settings record of the first job names its calibration; the second has none.
  std::vector<std::uint8_t> record = queue_fakes::settingsRecord();
  std::ofstream(done() / "1A2B.cfg", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));

  // Only log2 is written, and the old "log" is left in place.
  ASSERT_TRUE(ConvertJobLog(data.str()).ok());

  const std::vector<JobLogRecord> log = converted();
  ASSERT_EQ(log.size(), 2u) << "the 100 bytes after the last whole record are no record";
  EXPECT_EQ(log[0].jobName, "1A2B");
  EXPECT_EQ(log[0].description, "Roses.ldf");
  EXPECT_EQ(log[0].result, "OK");
  EXPECT_EQ(log[0].startTime, 1000);
  EXPECT_EQ(log[0].endTime, 1600);
  // 10 in × 25.4 = 254 mm and 2.5 in × 25.4 = 63.5 mm.
  EXPECT_FLOAT_EQ(log[0].width, 254.0f);
  EXPECT_FLOAT_EQ(log[0].height, 63.5f);
  EXPECT_EQ(log[0].calibrationName, "Silk 720");
  EXPECT_EQ(log[0].customer, "");
  // The old layout carries no customer and no ink use, so both are empty or zero.
  EXPECT_EQ(log[0].inkUse, (std::array<float, 16>{}));
  EXPECT_EQ(log[1].result, "Aborted");
  EXPECT_EQ(log[1].calibrationName, "");
  EXPECT_TRUE(fs::exists(done() / "log")) << "the old log stays";
}

TEST_F(JobLogConversionTest, RunsOnceAndOnlyWhenThereIsAnOldLog) {
  // Neither log: nothing is written.
  ASSERT_TRUE(ConvertJobLog(data.str()).ok());
  // With no old log, nothing is created, not even an empty log2.
  EXPECT_FALSE(fs::exists(log2()));

  // log2 already there: the old log is not converted again.
  writeOldLog({{"1A2B", "Roses", "OK", 1, 2, 1, 1}});
  ASSERT_TRUE(joblog::AppendJobLogRecord(log2().string(), JobLogRecord{.jobName = "NEW"}).ok());
  ASSERT_TRUE(ConvertJobLog(data.str()).ok());
  // An existing log2 is taken as proof the conversion already ran, so it keeps its one NEW record
  // and the old job is not added.
  ASSERT_EQ(converted().size(), 1u);
  EXPECT_EQ(converted()[0].jobName, "NEW");
}

TEST_F(JobLogConversionTest, AnOldLogThatCannotBeReadIsLeftForTheNextStart) {
  // A directory at the old log's path exists but cannot be read as a file.
  fs::create_directory(done() / "log");  // there, but no file to read
  const platform::Status status = ConvertJobLog(data.str());
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("cannot be read"), std::string::npos) << status.error();
  // No log2 is created on failure, so the next start still finds no log2 and tries again.
  EXPECT_FALSE(fs::exists(log2())) << "no empty log may end the conversion for good";
}

TEST_F(JobLogConversionTest, AJobNameThatIsNoFileNameReadsNoSettings) {
  // A name reaching out of the Done folder must not open a file there.
  fs::create_directories(data.path() / "Que" / "x");
  std::vector<std::uint8_t> record = queue_fakes::settingsRecord();
  // Que/x.cfg is where Done/../x.cfg would resolve, so reading it would show up as calibration
  // "Silk 720".
  std::ofstream(data.path() / "Que" / "x.cfg", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  writeOldLog({{"../x", "Escape", "OK", 1, 2, 1, 1}});
  ASSERT_TRUE(ConvertJobLog(data.str()).ok());
  ASSERT_EQ(converted().size(), 1u);
  // The name is kept as logged, but no calibration is read for it.
  EXPECT_EQ(converted()[0].jobName, "../x");
  EXPECT_EQ(converted()[0].calibrationName, "");
}

}  // namespace
