#pragma once
// "Print (Add to new jobs)": the page is put aside as a new job instead of being queued.
// Its layout file and driver settings record go to <data>/Que/NewJobsToPrint/<ID>.ldf
// and .cfg, and one line describing it is appended to the new jobs list.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/newjobs/new_jobs_file.h"
#include "caltools/queue/queue_status.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "platform/result.h"

inline constexpr std::string_view kJobAddedToListText = "Job added to list.";
inline constexpr std::string_view kCannotOpenListText = "Cannot open file.";
// The colourway of a page whose first object is no multichannel image.
inline constexpr std::string_view kNotSeparatedText = "Not separeted";

// <data>/Que/NewJobsToPrint.
std::string NewJobsToPrintFolder(std::string_view dataFolder);

// A job name from the clock that no job in Que, Que/Done or Que/NewJobsToPrint has, taken
// by creating an empty NewJobsToPrint/<name>.ldf (so another workstation cannot take it).
platform::Result<std::string> ReserveNewJobId(std::string_view dataFolder, JobClock& clock);

// What a new job takes from the workstation besides the page.
struct NewJobSources {
  std::string dataFolder;
  std::string newJobsFolder;
  std::string calibrationName;  // becomes the job's article
  std::string customer;         // the setting Customer_LastSelection; "_None_": none
  LayoutWriteContext layoutContext;
  // Writes the current driver settings record to the path; false when it was not.
  std::function<bool(const std::string& path)> writeJobSettings;
  JobClock* clock = nullptr;  // null: the system clock
};

// Adds the page as a new job and returns its list entry. On error nothing is left behind:
// no line, no layout file, no settings record.
platform::Result<NewJobEntry> AddToNewJobs(LayoutView& page, const NewJobSources& sources);
