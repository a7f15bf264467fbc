/*
 * Adds the current page to the new jobs list in the queue's NewJobsToPrint folder. ReserveNewJobId
 * takes a job name from the clock that is unused in the queue and done folders, and claims it by
 * creating an empty layout file exclusively. AddToNewJobs then writes the layout and driver
 * settings under that name, builds the list entry and appends it. On any failure it removes both
 * files, so no half-made job stays behind.
 */
#include "app/newjobs/new_job_appender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "foundation/records/queue_entry.h"
#include "layout/layout_object.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/system_error_text.h"

namespace {

constexpr std::string_view kNoCustomer = "_None_";
constexpr std::uint8_t kMultichannelImage = 7;
// Bound in bytes for the colourway name; the cut falls on a character boundary.
constexpr std::size_t kColourwayNameBytes = 24;

// Names repeat within a second: a taken one is tried again after a pause, for at most
// half a minute of a clock that stands still.
constexpr std::chrono::milliseconds kNamePause{100};
// 300 attempts with a 100 ms pause each give the half minute: 300 times 0.1 s is 30 s.
constexpr int kNameAttempts = 300;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string dateText(std::int64_t now) {
  const std::time_t clock = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&clock, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. Month and day are zero-padded
  // to two digits.
  std::snprintf(text, sizeof text, "%d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::string colourwayText(const LayoutView& page) {
  const LayoutObject* first = page.Object(0);
  // Only a multichannel image as the first object gives a colourway. An empty page or another
  // object type shows the not-separated text; otherwise colourway 3 appears as "(3) " followed by
  // its name.
  if (first == nullptr || first->imageType != kMultichannelImage) return std::string(kNotSeparatedText);
  return "(" + std::to_string(first->colorway) + ") " +
         std::string(platform::cutAtCharBoundary(first->selectedColorwayName(), kColourwayNameBytes));
}

}  // namespace

std::string NewJobsToPrintFolder(std::string_view dataFolder) {
  return platform::joinPath(queuefiles::QueueFolder(dataFolder), "NewJobsToPrint");
}

platform::Result<std::string> ReserveNewJobId(std::string_view dataFolder, JobClock& clock) {
  const std::string folder = NewJobsToPrintFolder(dataFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return platform::Error{"cannot create " + folder + ": " + error.message()};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // The first attempt runs at once; later ones wait so that the clock can move on.
    if (attempt > 0) clock.pause(kNamePause);
    const std::string name = JobNameFromClock("", clock.nowSeconds());
    const std::string ldf = name + ".ldf";
    // A name already used by a queued or done layout is skipped, even when the new jobs folder has
    // no file of that name.
    if (exists(platform::joinPath(queuefiles::QueueFolder(dataFolder), ldf)) ||
        exists(platform::joinPath(queuefiles::DoneFolder(dataFolder), ldf)))
      continue;
    const std::string path = platform::joinPath(folder, ldf);
    // O_EXCL makes creation fail when the file exists, so two writers cannot claim the same name.
    // The empty file holds the name until the layout is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Another writer claimed this name first, so the next attempt tries again.
      if (errno == EEXIST) continue;
      return platform::Error{platform::systemError("cannot create " + path, errno)};
    }
    ::close(fd);
    return name;
  }
  return platform::Error{"no free job name came from the clock in " + std::to_string(kNameAttempts) + " tries"};
}

platform::Result<NewJobEntry> AddToNewJobs(LayoutView& page, const NewJobSources& sources) {
  // Falls back to the system clock when the sources give none.
  JobClock& clock = sources.clock != nullptr ? *sources.clock : SystemJobClock();
  platform::Result<std::string> id = ReserveNewJobId(sources.dataFolder, clock);
  if (!id) return platform::Error{id.error()};
  const std::string base = platform::joinPath(NewJobsToPrintFolder(sources.dataFolder), *id);
  const std::string ldf = base + ".ldf";
  const std::string cfg = base + ".cfg";
  // Removes both files whatever step failed; unlinking a file not yet made just fails.
  auto leaveNothing = [&](std::string why) {
    ::unlink(ldf.c_str());
    ::unlink(cfg.c_str());
    return platform::Error{std::move(why)};
  };

  // Writes over the empty file that reserved the name.
  if (platform::Status written = WriteLayoutFile(page, ldf, nullptr, true, sources.layoutContext); !written)
    return leaveNothing("The layout file " + ldf + " was not written: " + written.error());
  // A missing settings writer counts as a failure, just like one that returns false.
  if (!sources.writeJobSettings || !sources.writeJobSettings(cfg))
    return leaveNothing("The driver settings were not written to " + cfg);

  NewJobEntry entry;
  entry.id = *id;
  entry.layoutFile = *id + ".ldf";
  entry.dateText = dateText(clock.nowSeconds());
  entry.article = sources.calibrationName;
  entry.design = page.JobDescription();
  entry.colourway = colourwayText(page);
  // The no-customer marker is stored as an empty customer.
  entry.customer = sources.customer == kNoCustomer ? std::string() : sources.customer;
  // The layout length is divided by 1000, so a length of 2500 gives 2.5 metres.
  entry.metres = static_cast<float>(page.LayoutLength / 1000.0);
  const std::string list = NewJobsFilePath(sources.newJobsFolder);
  // If the list cannot be appended to, both files are removed and no entry is returned.
  if (platform::Status appended = AppendNewJob(list, entry); !appended)
    return leaveNothing(std::string(kCannotOpenListText) + "\n" + appended.error());
  return entry;
}
