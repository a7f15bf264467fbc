#include "app/report/job_list_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

#include "app/report/pdf_document.h"
#include "foundation/dates/dates.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_numbers.h"

namespace {

constexpr const char* kFont = "Helvetica";
constexpr int kPageWidth = 210;  // A4, millimetres
constexpr int kPageHeight = 297;
constexpr double kMargin = 10;
constexpr double kLastJobTop = 277;  // a job below this opens a new page
constexpr double kFirstJobTop = kMargin + 2;
constexpr int kTotalInks = 32;
constexpr int kHighestReportedInk = 30;
constexpr float kSmallestChannelUse = 0.01f;  // millilitres a channel must exceed to be listed
constexpr float kSmallestTotal = 0.02f;       // millilitres an ink must reach to be summed up

std::string printf1(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string shortDate(std::int32_t time) {
  const std::time_t clock = time;
  std::tm local{};
  localtime_r(&clock, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%y", &local);
  return text;
}

// The first 32 characters of a UTF-8 text, cut at a character boundary.
std::string first32Characters(const std::string& text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (characters++ == 32) return text.substr(0, at);
  }
  return text;
}

void drawJob(PdfDocument& pdf, int index, const JobLogRecord& job, const std::optional<ReportJobInks>& inks,
             double y, std::array<float, kTotalInks>& totals) {
  pdf.DrawText(kFont, 10, 12, y, "Job # " + platform::formatInteger(index));
  pdf.DrawText(kFont, 9, 40, y, first32Characters(job.description));
  const std::int64_t seconds = std::int64_t{job.endTime} - job.startTime;
  pdf.DrawText(kFont, 9, 110, y,
               shortDate(job.startTime) + printf1("   %lldh %02lldm %02llds", static_cast<long long>(seconds / 3600),
                                                  static_cast<long long>(seconds / 60 % 60),
                                                  static_cast<long long>(seconds % 60)));
  pdf.DrawText(kFont, 9, 170, y, job.result);
  y += 4;
  const float width = (job.width + 0.5f) / 1000;
  const float length = (job.height + 0.5f) / 1000;
  pdf.DrawText(kFont, 9, 40, y,
               "Size: " + platform::formatFixed(width, 1) + "," + platform::formatFixed(length, 1) + " m  (" +
                   platform::formatFixed(width * length, 2) + " m2)");
  if (!inks) return;
  std::string line = "Ink: ";
  for (int channel = 0; channel < std::min(inks->count, 16); ++channel) {
    const int id = inks->ids[channel];
    const float used = job.inkUse[channel];
    if (id < 1 || id > kHighestReportedInk || !(used > kSmallestChannelUse)) continue;
    const InkTableRow* ink = FindInk(id);
    line += " " + std::string(ink != nullptr ? ink->code : "?") + ":" + platform::formatFixed(used, 2);
    totals[id] += used;
  }
  pdf.DrawText(kFont, 7, 110, y, line);
}

void drawSummary(PdfDocument& pdf, std::int64_t today, std::int32_t earliest, std::int32_t latest,
                 const std::array<float, kTotalInks>& totals) {
  pdf.AddPage(kPageWidth, kPageHeight);
  pdf.SetColor(192, 210, 192);
  pdf.FillRect(kMargin, kMargin, 190, 18);
  pdf.SetColor(0, 0, 0);
  pdf.DrawText(kFont, 6, 160, 12, "Brennick - Tessaro");
  pdf.DrawText(kFont, 14, 15, 19, "[ " + FormatDate(today, '-') + " ]");
  pdf.DrawText(kFont, 14, 55, 19,
               "Total ink consumption from " + FormatDate(earliest, '-') + " to " + FormatDate(latest, '-'));
  pdf.Frame(kMargin, kMargin + 20, 190, 257);
  double y = 35;
  for (int id = 0; id < kTotalInks; ++id) {
    if (!(totals[id] >= kSmallestTotal)) continue;
    const InkTableRow* ink = FindInk(id);
    pdf.SetColor(0, 0, 0);
    pdf.DrawText(kFont, 12, 20, y, std::string(ink != nullptr ? ink->name : "?") + ": ");
    pdf.DrawText(kFont, 12, 70, y, platform::formatFixed(totals[id] / 1000, 2) + " liters");
    if (ink != nullptr) pdf.SetColor(ink->red(), ink->green(), ink->blue());
    pdf.FillRect(160, y, 25, 6);
    y += 10;
  }
}

}  // namespace

std::optional<ReportJobInks> ReadReportJobInks(const std::string& doneFolder, const std::string& jobName) {
  if (!platform::isSinglePathComponent(jobName)) return std::nullopt;
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(platform::joinPath(doneFolder, jobName + ".cfg"));
  std::array<char, devmode::kHeadLength> head{};
  if (!file || !file->stream().read(head.data(), head.size())) return std::nullopt;
  ReportJobInks inks;
  inks.count = static_cast<std::int8_t>(head[devmode::kChannelCountOffset]);
  for (std::size_t channel = 0; channel < inks.ids.size(); ++channel)
    inks.ids[channel] = static_cast<std::uint8_t>(head[devmode::kInkIdsOffset + channel]);
  return inks;
}

std::string JobListReportFileName(std::int64_t today) { return "JobList " + FormatDate(today, '-') + ".pdf"; }

platform::Status WriteJobListReport(const std::vector<JobLogRecord>& log, const ReportInksOf& inksOf,
                                    std::int64_t today, const std::string& path) {
  PdfDocument pdf;
  std::array<float, kTotalInks> totals{};
  std::int32_t earliest = std::numeric_limits<std::int32_t>::max();
  std::int32_t latest = 0;
  int page = 0;
  double y = 300;  // below the last job's place: the first job opens a page
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (y > kLastJobTop) {
      pdf.AddPage(kPageWidth, kPageHeight);
      pdf.Frame(kMargin, kMargin, 190, 277);
      pdf.DrawText(kFont, 6, 185, 281, "Pag. # " + platform::formatInteger(page++));
      y = kFirstJobTop;
    }
    const JobLogRecord& job = log[i];
    earliest = std::min(earliest, job.startTime);
    latest = std::max(latest, job.endTime);
    drawJob(pdf, static_cast<int>(i), job, inksOf(job), y, totals);
    y += 4 + 11;
  }
  drawSummary(pdf, today, earliest, latest, totals);
  return pdf.Save(path);
}
