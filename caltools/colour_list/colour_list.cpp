/*
 * Keeps a calibration's colour replacement list (its spotChart) and the list view over it.
 * ColourList maps view rows to patch indices in rows_, skipping absent or unnamed patches. Fill
 * rebuilds that map and refreshes the display colour of each shown patch, and must run again after
 * patches are removed or merged, which Delete and Import do themselves. Import merges another list
 * by name, and MakePrintCopy pads a copy to whole pages for printing.
 */
#include "caltools/colour_list/colour_list.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "layout/colour_atlas_page.h"
#include "platform/text_numbers.h"

namespace colour_list {
namespace {

// A list created empty has one column of 10 rows on a 20 by 200 page, with spacing 1.
constexpr std::uint8_t kNewListRows = 10;
constexpr std::uint16_t kNewListWidth = 20, kNewListHeight = 200;
constexpr std::uint8_t kNewListSpacing = 1;
constexpr int kPrintChipMm = 20;
// The mode a calibration is opened in to read its settings and lists.
constexpr int kOpenForSettings = 4;

// Clamps instead of wrapping, so a device value of 300 gives 255 and -4 gives 0.
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The test for rows hidden from the view: patches marked absent or without a name.
bool Defined(const ColorPatchRecord& record) { return record.present() && !record.name().empty(); }

// Gives a Lab or ink record the display colour the calibration shows it in.
void UpdateDisplayColour(KLT_CLASS& calibration, ColorPatchRecord& record) {
  float L = 0, a = 0, b = 0;
  if (record.kind() == kKindLab) {
    L = record.floatValue(0), a = record.floatValue(1), b = record.floatValue(2);
  } else if (record.kind() == kKindInks) {
    std::array<std::uint8_t, kChannelSlots> inks{};
    for (std::size_t c = 0; c < inks.size(); ++c) inks[c] = record.inkValue(c);
    // Only the calibration's own channels are passed, at most the record's slot count.
    calibration.InksToLab(std::span<const std::uint8_t>(inks.data(), static_cast<std::size_t>(std::clamp(
                                                                         calibration.channelCount, 0, int{kChannelSlots}))),
                          L, a, b);
  } else {
    return;
  }
  int red = 0, green = 0, blue = 0;
  // Lab values, stored or derived from inks, go through the calibration's device transform; only
  // the record's display colour changes.
  calibration.LabToDevice(L, a, b, red, green, blue);
  record.setDisplayColour(Byte(red), Byte(green), Byte(blue));
}

bool KindTaken(std::uint8_t kind, const ImportChoice& choice) {
  switch (kind) {
    case kKindDisplayRgb:
    case kKindRgb: return choice.rgb;
    case kKindLab: return choice.lab;
    case kKindInks: return choice.density;
    // Kinds that have no checkbox in the dialog are always taken.
    default: return true;
  }
}

// An RGB or Lab record as the target calibration's ink recipe; other kinds stay.
void ConvertToInks(KLT_CLASS& calibration, ColorPatchRecord& record) {
  std::array<std::uint8_t, kChannelSlots> inks{};
  switch (record.kind()) {
    case kKindDisplayRgb: calibration.RgbToInks(record.red(), record.green(), record.blue(), inks); break;
    case kKindRgb: calibration.RgbToInks(record.intValue(0), record.intValue(1), record.intValue(2), inks); break;
    case kKindLab: calibration.LabToInks(record.floatValue(0), record.floatValue(1), record.floatValue(2), inks); break;
    default: return;
  }
  for (std::size_t c = 0; c < inks.size(); ++c) record.setInkValue(c, inks[c]);
  // Once re-kinded to inks, RowTextsOf and UpdateDisplayColour treat the record as a spot recipe.
  record.setKind(kKindInks);
}

std::string CalibrationNameOf(const CalibrationListEntry& entry) {
  return ConstDevmodeView(std::span<const std::uint8_t>(entry.settings)).calibrationName();
}

}  // namespace

ColorChartFile NewColourList() {
  ColorChartFile list;
  list.record().setColumns(1);
  list.record().setRows(kNewListRows);
  list.record().setPageWidth(kNewListWidth);
  list.record().setPageHeight(kNewListHeight);
  list.record().setFlags(colour_chart::kSystemChartFlag);
  list.record().setSpacing(kNewListSpacing);
  return list;
}

RowTexts RowTextsOf(const ColorPatchRecord& record) {
  RowTexts texts;
  texts.name = record.name();
  texts.swatch = {record.red(), record.green(), record.blue()};
  const std::uint8_t kind = record.kind();
  // The RGB, code and hex texts are filled only for RGB and ink records, from the record's red,
  // green and blue: 255, 128 and 0 give hex FF8000. Lab records get their three stored values
  // instead.
  if (kind == kKindRgb || kind == kKindInks) {
    texts.rgb = {platform::formatInteger(record.red()), platform::formatInteger(record.green()),
                 platform::formatInteger(record.blue())};
    texts.code = EncodeColorCode(record.red(), record.green(), record.blue());
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", record.red(), record.green(), record.blue());
    texts.hex = hex;
  }
  if (kind == kKindLab)
    for (std::size_t i = 0; i < 3; ++i) texts.lab[i] = platform::formatFixed(record.floatValue(i), 3, 2);
  texts.spot = kind == kKindInks;
  return texts;
}

std::string CountText(const std::optional<ColorChartFile>& list) {
  // A missing list and an empty one give the same text; otherwise a count of 1 gives "1 color" and
  // 3 gives "3 colors".
  if (!list || list->patchCount() == 0) return kNoColourChart;
  const std::size_t count = list->patchCount();
  return platform::formatInteger(static_cast<std::int64_t>(count)) + (count == 1 ? " color" : " colors");
}

void ImportColourList(KLT_CLASS& target, const ColorChartFile& source, const ImportChoice& choice) {
  // The target list is created even when nothing is taken from the source.
  if (!target.spotChart) target.spotChart = NewColourList();
  ColorChartFile& list = *target.spotChart;
  // Each patch is a copy, so the conversion never touches the source list.
  for (ColorPatchRecord record : source.patches()) {
    if (!KindTaken(record.kind(), choice)) continue;
    if (choice.convertToInks) ConvertToInks(target, record);
    const std::string name = record.name();
    const auto& patches = list.patches();
    // Names match exactly, case included, unlike Search; the first patch with the same name is
    // overwritten in place and keeps its position.
    const auto same = std::find_if(patches.begin(), patches.end(), [&](const ColorPatchRecord& p) { return p.name() == name; });
    if (same != patches.end()) {
      list.patch(static_cast<std::size_t>(same - patches.begin())) = record;
    } else if (!list.appendPatch(record)) {
      return;  // the list is full
    }
  }
}

std::optional<PrintCopy> MakePrintCopy(const ColorChartFile& list, int columns, int rows) {
  if (columns < 1 || columns > kMaxPrintGrid || rows < 1 || rows > kMaxPrintGrid) return std::nullopt;
  const std::size_t perPage = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  const std::size_t count = list.patchCount();
  // Rounds up to whole pages: 25 colours on 12-chip pages give 25 + 12 - 1 = 36.
  const std::size_t padded = count + perPage - count % perPage;
  if (padded > colour_chart::kMaxPatchCount) return std::nullopt;
  std::vector<ColorPatchRecord> patches = list.patches();
  patches.resize(padded);
  ColorChartRecord record = list.record();
  record.setColumns(static_cast<std::uint8_t>(columns));
  record.setRows(static_cast<std::uint8_t>(rows));
  record.setPageWidth(static_cast<std::uint16_t>(columns * kPrintChipMm));
  record.setPageHeight(static_cast<std::uint16_t>(rows * kPrintChipMm));
  auto chart = ColorChartFile::fromParts(record, std::move(patches));
  if (!chart) return std::nullopt;
  // count is the number of real colours before the padding.
  return PrintCopy{std::move(chart).value(), count};
}

ColourList::ColourList(KLT_CLASS& calibration, caltools::DialogServices& services)
    : calibration_(calibration), services_(services) {}

void ColourList::Fill() {
  rows_.clear();
  // The selection is cleared too, since old row numbers may point to other patches.
  current_ = -1;
  if (!calibration_.spotChart) return;
  ColorChartFile& list = *calibration_.spotChart;
  for (std::size_t i = 0; i < list.patchCount(); ++i) {
    ColorPatchRecord& record = list.patch(i);
    if (!Defined(record)) continue;
    // Writes the recomputed colour into the calibration's list, so Fill changes the stored
    // records.
    UpdateDisplayColour(calibration_, record);
    rows_.push_back(i);
  }
}

// at throws for a row outside the view; the row is mapped to its patch index first.
RowTexts ColourList::rowTexts(int row) const { return RowTextsOf(calibration_.spotChart->patch(rows_.at(row))); }

std::string ColourList::countText() const { return CountText(calibration_.spotChart); }

bool ColourList::deleteEnabled() const { return calibration_.spotChart && calibration_.spotChart->patchCount() > 0; }

// Any out-of-range row, including -1, clears the selection.
void ColourList::SetCurrentRow(int row) { current_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1; }

std::optional<int> ColourList::Search(const std::string& text) {
  if (text.empty()) return std::nullopt;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    // A case-insensitive whole-name match; the first matching row becomes current.
    if (strcasecmp(calibration_.spotChart->patch(rows_[row]).name().c_str(), text.c_str()) == 0) {
      current_ = static_cast<int>(row);
      return current_;
    }
  }
  services_.ShowMessage(kColourNotFound, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
  return std::nullopt;
}

bool ColourList::Edit(int row, const EditColour& edit) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  // The edit works on a copy, so a rejected edit leaves the stored patch untouched.
  ColorPatchRecord copy = calibration_.spotChart->patch(rows_[row]);
  if (!edit(copy)) return false;
  UpdateDisplayColour(calibration_, copy);
  calibration_.spotChart->patch(rows_[row]) = copy;
  return true;
}

bool ColourList::Add(const EditColour& edit) {
  const bool madeList = !calibration_.spotChart;
  if (madeList) calibration_.spotChart = NewColourList();
  ColorPatchRecord record;
  const bool added = edit(record) && calibration_.spotChart->appendPatch(record);
  if (added) {
    UpdateDisplayColour(calibration_, calibration_.spotChart->patch(calibration_.spotChart->patchCount() - 1));
    // An added patch without a name stays in the list but gets no view row.
    if (Defined(record)) rows_.push_back(calibration_.spotChart->patchCount() - 1);
  } else if (madeList || calibration_.spotChart->patchCount() == 0) {
    calibration_.spotChart.reset();
  }
  return added;
}

bool ColourList::Delete(const std::vector<int>& selectedRows) {
  // Both a current row and a selection are needed; current_ is set only through SetCurrentRow and
  // Search.
  if (current_ < 0 || selectedRows.empty()) {
    services_.ShowMessage(kNoColourSelected, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
    return false;
  }
  if (services_.ShowMessage(kConfirmDelete, "", caltools::MessageIcon::kQuestion, caltools::MessageButtons::kYesNo) !=
      caltools::MessageAnswer::kYes)
    return false;
  ColorChartFile& list = *calibration_.spotChart;
  // Marking first and rebuilding afterwards keeps the row-to-index map valid while this loop runs;
  // rows outside the view are ignored.
  for (int row : selectedRows)
    if (row >= 0 && row < static_cast<int>(rows_.size())) list.patch(rows_[row]).setPresent(false);
  std::vector<ColorPatchRecord> kept;
  // Every absent patch is dropped, including any hidden before this call; present patches without
  // a name are kept.
  for (const ColorPatchRecord& record : list.patches())
    if (record.present()) kept.push_back(record);
  if (kept.empty()) {
    calibration_.spotChart.reset();
  } else {
    calibration_.spotChart = *ColorChartFile::fromParts(list.record(), std::move(kept));
  }
  // Fill rebuilds rows_ for the new indices and clears the current row.
  Fill();
  return true;
}

std::vector<std::string> ColourList::ImportCandidates() {
  const std::vector<CalibrationListEntry> calibrations = ListCalibrations();
  if (calibrations.empty()) {
    services_.ShowMessage(kNoCalibrations, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
    return {};
  }
  std::vector<std::string> names;
  for (const CalibrationListEntry& entry : calibrations)
    if (entry.hasChart) names.push_back(CalibrationNameOf(entry));
  // Either message ends with an empty result, which leaves the caller nothing to import.
  if (names.empty())
    services_.ShowMessage(kNoReplacementLists, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  return names;
}

void ColourList::Import(const ColorChartFile& source, const ImportChoice& choice) {
  ImportColourList(calibration_, source, choice);
  Fill();
}

bool ColourList::ImportFrom(const std::string& calibrationName, const ImportChoice& choice) {
  std::unique_ptr<KLT_CLASS> source = OpenCalibration(calibrationName, kOpenForSettings);
  // Returns false only when the calibration cannot be opened.
  if (!source) return false;
  // A source without a list is imported as an empty one, which still creates the target's list if
  // it had none.
  Import(source->spotChart ? *source->spotChart : ColorChartFile{}, choice);
  CloseCalibration(std::move(source));
  return true;
}

}  // namespace colour_list
