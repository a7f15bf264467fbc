/*
 * Lays out the new jobs list as an A4 PDF. WriteNewJobsReport walks the entries in order and keeps
 * a running vertical position; whenever that position passes the last entry slot, it opens a page
 * through drawPageHead and starts again at the top. drawEntry puts each job on two text lines with
 * a tick box and a rule under it. The date in every page head is formatted once per report by
 * longDate.
 */
#include "app/newjobs/new_jobs_report.h"

#include <ctime>

#include "app/report/pdf_document.h"
#include "foundation/dates/dates.h"
#include "platform/text_numbers.h"

namespace {

constexpr const char* kFont = "Helvetica";
constexpr int kPageWidth = 210;   // A4, millimetres
constexpr int kPageHeight = 297;
// Entries start at 32 and step by 12, so the 21st sits at 272 and fits, while the 22nd would sit
// at 284 and opens a new page: 21 entries a page.
constexpr double kLastEntryTop = 277;  // an entry below this opens a new page
constexpr double kFirstEntryTop = 32;
constexpr double kEntryHeight = 12;

// The local calendar day of a seconds count, as dd/mm/yyyy; localtime_r is the POSIX thread-safe
// form.
std::string longDate(std::int64_t time) {
  const std::time_t clock = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&clock, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

// The frame from 30 to 287 encloses every entry slot, since the lowest entry line (272 + 6) stays
// inside it.
void drawPageHead(PdfDocument& pdf, int page, const std::string& date) {
  pdf.AddPage(kPageWidth, kPageHeight);
  pdf.SetColor(192, 210, 192);
  pdf.FillRect(10, 10, 190, 18);
  pdf.SetColor(0, 0, 0);
  pdf.DrawText(kFont, 6, 15, 12, "[New jobs report]");
  pdf.DrawText(kFont, 6, 160, 12, "Brennick - Tessaro (pag. #" + std::to_string(page) + ")");
  pdf.DrawText(kFont, 14, 15, 19, "Date: " + date);
  pdf.Frame(10, 30, 190, 257);
}

// An entry uses 6 of its 12 units: the main line at y, the smaller detail line at y + 4, and the
// tick box and rule ending at y + 6.
void drawEntry(PdfDocument& pdf, const NewJobEntry& entry, double y) {
  pdf.DrawText(kFont, 9, 13, y, "Job # " + entry.id);
  pdf.DrawText(kFont, 9, 50, y, entry.article);
  pdf.DrawText(kFont, 9, 80, y, entry.colourway);
  pdf.DrawText(kFont, 9, 125, y, entry.customer);
  pdf.DrawText(kFont, 8, 50, y + 4,
               "- Date: " + entry.dateText + " - Priority: " + platform::formatInteger(entry.priority) +
                   " - Meter: " + platform::formatFixed(entry.metres, 2) + " -");
  pdf.Frame(185, y, 6, 6);
  pdf.Line(13, y + 6, 185, y + 6);
}

}  // namespace

std::string NewJobsReportFileName(std::int64_t today) { return "New jobs report " + FormatDate(today, '.') + ".pdf"; }

platform::Status WriteNewJobsReport(const std::vector<NewJobEntry>& entries, std::int64_t today, const std::string& path) {
  PdfDocument pdf;
  const std::string date = longDate(today);
  int page = 1;
  // 277 + 23 = 300 is above the limit, so the first entry always opens page 1 before it is drawn.
  double y = kLastEntryTop + 23;  // below the last entry's place: the first entry opens a page
  // An empty list still gives one headed page, so the saved file always has a page.
  if (entries.empty()) drawPageHead(pdf, page, date);
  for (const NewJobEntry& entry : entries) {
    if (y > kLastEntryTop) {
      // Post-increment: the head shows the current number, and the next page gets the next one.
      drawPageHead(pdf, page++, date);
      y = kFirstEntryTop;
    }
    drawEntry(pdf, entry, y);
    y += kEntryHeight;
  }
  return pdf.Save(path);
}
