/*
 * Drives the spot colour chart dialog through its widgets against a synthetic calibration named
 * Charts, checking what each control enables, refuses, shows and hands on. Each test builds a
 * dialog over the fixture's open calibration. It uses a recording printer that keeps every queued
 * layout, and recording dialog services that keep messages and answer file requests from the paths
 * queued in filesToSave. Field edits go through Type, which commits a value the way leaving the
 * field does. The last tests close and reopen the calibration to see what OK and Cancel left in
 * its file, and run the manager from the advanced settings window.
 */
#include "caltools/chart_manager/chart_manager_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/factory/calibration_factory.h"
#include "caltools/advanced_settings/advanced_settings_dialog.h"
#include "calibration/object/klt_class.h"
#include "foundation/colour/colour_chart_file.h"
#include "platform/atomic_file.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/no_current_settings_host.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace chart_manager;
using settings_host_test::NoCurrentHost;

// Keeps what would be queued.
struct RecordingPrinter : ChartPrinter {
  // The layout width handed to the dialog, in millimetres. At the default 1000, two default pages
  // of 499 mm fit across, which the page size text reports as a 998 mm layout.
  int width = 1000;
  // What QueueChartPages answers; each call is recorded in jobs whatever it returns.
  bool accepts = true;
  std::vector<std::pair<std::string, std::string>> jobs;  // calibration name, layout
  int LayoutWidthMm() const override { return width; }
  bool QueueChartPages(const std::string& calibrationName, const std::string& layout) override {
    jobs.emplace_back(calibrationName, layout);
    return accepts;
  }
};

// A field edited by the operator: typed, then left.
void Type(QLineEdit* field, const QString& text) {
  // setText alone does not emit editingFinished, and the dialog takes a field's value on that
  // signal, so the signal is raised by hand as leaving the field would.
  field->setText(text);
  Q_EMIT field->editingFinished();
}

// Splits on line feeds. A last line without one still counts, and a closing line feed adds no
// empty line because the loop stops once from reaches the end. For example, "A\nB\nAx" with start
// "A" gives "A" and "Ax".
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (line.starts_with(start)) lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

// Each test gets a folder holding a calibration named Charts, written by SyntheticCalibration and
// opened before the test body runs. The fixture owns the calibration object and the dialogs only
// borrow it by reference.
class ChartManagerDialogTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    // The base fixture prepares the calibration folder first, and a Qt application must exist
    // before any widget is built.
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Charts";
    options.version = 681;
    options.state = 5;
    options.calibrationPageGrid = 3;
    calibration_test::SyntheticCalibration::Write(options);
    // Kept in a fixture member so that tests which close and reopen the calibration can store the
    // new object back where TearDown will find it.
    calibration = OpenCalibration("Charts", 4);
    ASSERT_TRUE(calibration);
  }
  void TearDown() override {
    // A test that moves the calibration out to close it leaves the member null, and the check
    // keeps that null from reaching CloseCalibration. Dialogs built in a test body are already
    // destroyed by now, so none still refers to the calibration being closed.
    if (calibration) CloseCalibration(std::move(calibration));
    CalibrationFolderTest::TearDown();
  }

  // A window on the calibration with one new chart of the defaults.
  std::unique_ptr<ChartManagerDialog> WindowWithChart(const std::string& name) {
    // Replacing askChartName before the click keeps the dialog from prompting anyone. The new
    // chart becomes the current one, with the default values.
    auto dialog = std::make_unique<ChartManagerDialog>(*calibration, printer, nullptr, &services);
    dialog->askChartName = [name] { return std::optional<std::string>(name); };
    dialog->button("New chart ...")->click();
    return dialog;
  }

  // Filled in SetUp and closed in TearDown; dialogs receive it by reference.
  std::unique_ptr<KLT_CLASS> calibration;
  // These members are destroyed after any dialog made in a test body, so the references the
  // dialogs hold stay valid for as long as the dialogs live.
  RecordingPrinter printer;
  caltools::RecordingDialogServices services;
  test_support::ScratchFolder scratch;
};

// With an empty chart list, every control bound to a chart is disabled except New chart, yet the
// default chart's values are still displayed.
TEST_F(ChartManagerDialogTest, WithoutChartsOnlyNewChartIsOffered) {
  ChartManagerDialog dialog(*calibration, printer, nullptr, &services);
  EXPECT_FALSE(dialog.chartList()->isEnabled());
  EXPECT_FALSE(dialog.channelBox(Axis::kX)->isEnabled());
  EXPECT_FALSE(dialog.rangeField(Axis::kY, RangeField::kSteps)->isEnabled());
  EXPECT_FALSE(dialog.codeStartField()->isEnabled());
  for (const char* command : {"Delete current", "Export ...", "Print all pages", "Print current", "Up", "Down"})
    EXPECT_FALSE(dialog.button(command)->isEnabled()) << command;
  EXPECT_TRUE(dialog.button("New chart ...")->isEnabled());
  // The defaults are shown all the same.
  EXPECT_EQ(dialog.rangeField(Axis::kX, RangeField::kSteps)->text(), "16");
  EXPECT_EQ(dialog.channelBox(Axis::kPage)->currentText(), "None");
  EXPECT_EQ(dialog.pageText()->text(), "--");
  // The numbers fit 31 mm per X step plus 3 and 16 mm per Y step plus 3: 16 × 31 + 3 = 499 and 16
  // × 16 + 3 = 259. Two pages fit on the printer's 1000 mm, hence 998 mm. The height is 10 + 7 +
  // 16 × 16 = 273 mm.
  EXPECT_EQ(dialog.pageSizeText()->text(), " Page size: 499mm x 259mm - Layout size: 998mm x 273mm");

  // A change of mind adds nothing.
  dialog.askChartName = [] { return std::optional<std::string>(); };
  dialog.button("New chart ...")->click();
  EXPECT_EQ(dialog.chartList()->count(), 0);
  EXPECT_TRUE(services.messages.empty());
}

// Two charts, named in turn, each made current as it is added.
TEST_F(ChartManagerDialogTest, NewDuplicateAndDeletedChartsInTheList) {
  auto dialog = WindowWithChart("Reds");
  dialog->askChartName = [] { return std::optional<std::string>("Blues"); };
  dialog->button("New chart ...")->click();
  ASSERT_EQ(dialog->chartList()->count(), 2);
  EXPECT_EQ(dialog->chartList()->currentText(), "Blues");
  EXPECT_TRUE(dialog->channelBox(Axis::kX)->isEnabled());
  EXPECT_TRUE(dialog->button("Print current")->isEnabled());

  // askChartName still answers Blues, which is already in the list. The chart is refused with
  // kChartExists and the count stays at two.
  dialog->button("New chart ...")->click();
  EXPECT_EQ(services.LastMessage(), kChartExists);
  EXPECT_EQ(dialog->chartList()->count(), 2);

  // Choosing a chart in the list shows its values.
  Type(dialog->rangeField(Axis::kX, RangeField::kSteps), "5");
  dialog->chartList()->setCurrentIndex(0);
  EXPECT_EQ(dialog->rangeField(Axis::kX, RangeField::kSteps)->text(), "16");
  dialog->chartList()->setCurrentIndex(1);
  EXPECT_EQ(dialog->rangeField(Axis::kX, RangeField::kSteps)->text(), "5");

  // Deleting the current chart, Blues, leaves Reds current. Deleting that too empties the list and
  // also the calibration's spotChartList, since the dialog works on the calibration's entries
  // directly.
  dialog->button("Delete current")->click();
  ASSERT_EQ(dialog->chartList()->count(), 1);
  EXPECT_EQ(dialog->chartList()->currentText(), "Reds");
  dialog->button("Delete current")->click();
  EXPECT_EQ(dialog->chartList()->count(), 0);
  EXPECT_FALSE(dialog->channelBox(Axis::kX)->isEnabled());
  EXPECT_FALSE(dialog->button("Delete current")->isEnabled());
  EXPECT_TRUE(calibration->spotChartList.entries.empty());
}

// The page combo carries a None item first, so page index k names the same channel as X index k −
// 1.
TEST_F(ChartManagerDialogTest, ChannelUsedOnAnotherAxisIsRefusedAndTheComboGoesBack) {
  auto dialog = WindowWithChart("Reds");
  QComboBox* x = dialog->channelBox(Axis::kX);
  QComboBox* page = dialog->channelBox(Axis::kPage);
  ASSERT_EQ(page->count(), x->count() + 1);
  EXPECT_EQ(page->itemText(1), x->itemText(0));

  // The new chart already uses this channel for Y, so the choice is refused and the combo is put
  // back to the channel X held.
  x->setCurrentIndex(1);  // the Y channel
  EXPECT_EQ(services.LastMessage(), kColourAlreadySelected);
  EXPECT_EQ(x->currentIndex(), 0);
  page->setCurrentIndex(1);  // the X channel, one down past "None"
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(page->currentIndex(), 0);

  // Page index 3 is channel 2, which X and Y leave free, so no message is added and Up comes on.
  // Going back to None turns it off again.
  page->setCurrentIndex(3);
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(dialog->manager().charts()[0].pageChannel, 2);
  EXPECT_TRUE(dialog->button("Up")->isEnabled());
  page->setCurrentIndex(0);
  EXPECT_EQ(dialog->manager().charts()[0].pageChannel, kNoPageChannel);
  EXPECT_FALSE(dialog->button("Up")->isEnabled());
}

// The cases run in order on one chart, each against the values the earlier ones left. For example,
// X end 100 is what makes X start 101 too great.
TEST_F(ChartManagerDialogTest, RangeFieldsAreClampedOrRefusedWithTheirMessage) {
  auto dialog = WindowWithChart("Ranges");
  struct Case {
    Axis axis;
    RangeField field;
    const char* typed;
    const char* message;  // nullptr: taken
    const char* shown;    // the field afterwards
  };
  // Steps are held to 1..32 for X and Y and raised to at least 2 for pages, and starts and ends
  // are clamped to 0..255. A start above its end or an end below its start is refused with its
  // message, and the field goes back to the stored value.
  const Case cases[] = {
      {Axis::kX, RangeField::kEnd, "100", nullptr, "100"},
      {Axis::kX, RangeField::kStart, "101", "X start cannot be greater than X end", "0"},
      {Axis::kX, RangeField::kStart, "-20", nullptr, "0"},
      {Axis::kX, RangeField::kStart, "abc", nullptr, "0"},  // no number: the value stays
      {Axis::kY, RangeField::kStart, "50", nullptr, "50"},
      {Axis::kY, RangeField::kEnd, "49", "Y end cannot be lower than Y start", "255"},
      {Axis::kY, RangeField::kEnd, "400", nullptr, "255"},
      {Axis::kPage, RangeField::kEnd, "80", nullptr, "80"},
      {Axis::kPage, RangeField::kStart, "81", "Page start cannot be greater than Page end", "0"},
      {Axis::kPage, RangeField::kEnd, "0", nullptr, "0"},
      {Axis::kPage, RangeField::kStart, "1", "Page start cannot be greater than Page end", "0"},
      {Axis::kX, RangeField::kStart, "10", nullptr, "10"},
      {Axis::kX, RangeField::kEnd, "-1", "X end cannot be lower than X start", "100"},  // clamped to 0, then tested
      {Axis::kX, RangeField::kSteps, "0", nullptr, "1"},
      {Axis::kY, RangeField::kSteps, "99", nullptr, "32"},
      {Axis::kPage, RangeField::kSteps, "1", nullptr, "2"},
  };
  // Clearing first lets an empty LastMessage stand for no message in the accepted cases.
  for (const Case& c : cases) {
    services.messages.clear();
    QLineEdit* field = dialog->rangeField(c.axis, c.field);
    Type(field, c.typed);
    EXPECT_EQ(services.LastMessage(), c.message ? c.message : "") << c.typed;
    EXPECT_EQ(field->text().toStdString(), c.shown) << c.typed;
  }
  // The steps decide the page size at once.
  Type(dialog->rangeField(Axis::kX, RangeField::kSteps), "8");
  Type(dialog->rangeField(Axis::kY, RangeField::kSteps), "4");
  EXPECT_EQ(dialog->pageSizeText()->text(), " Page size: 251mm x 67mm - Layout size: 753mm x 81mm");
  // A 250 mm layout cannot hold even one 251 mm page. The Y steps are typed again only to make the
  // dialog recompute the text; their value is unchanged.
  printer.width = 250;
  Type(dialog->rangeField(Axis::kY, RangeField::kSteps), "4");
  EXPECT_EQ(dialog->pageSizeText()->text(), " Paper width not enough!");
}

// Return must commit the field and move focus on, and not act as the dialog's default button and
// close it.
TEST_F(ChartManagerDialogTest, EnterTakesTheFieldAndMovesToTheNextWithoutClosing) {
  auto dialog = WindowWithChart("Keys");
  dialog->show();
  // Key clicks are delivered to a shown, active window, so the test waits for activation before
  // typing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  QLineEdit* steps = dialog->rangeField(Axis::kX, RangeField::kSteps);
  steps->setFocus();
  steps->selectAll();
  QTest::keyClicks(steps, "8");
  QTest::keyClick(steps, Qt::Key_Return);
  EXPECT_EQ(dialog->manager().charts()[0].xSteps, 8);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(QApplication::focusWidget(), steps);
  EXPECT_NE(QApplication::focusWidget(), nullptr);
}

// The page amounts seen are 0, 36, …, 252, eight steps since 255 / 7 is 36 in whole numbers. Up
// and Down move through them and stop at either end.
TEST_F(ChartManagerDialogTest, UpAndDownStepThroughThePageAmounts) {
  auto dialog = WindowWithChart("Pages");
  dialog->channelBox(Axis::kPage)->setCurrentIndex(3);
  EXPECT_EQ(dialog->pageText()->text(), "C0");
  std::vector<std::string> shown;
  // Seven presses reach C252; the last two show that Up stays there.
  for (int i = 0; i < 9; ++i) {  // one press past the last page
    dialog->button("Up")->click();
    shown.push_back(dialog->pageText()->text().toStdString());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"C36", "C72", "C108", "C144", "C180", "C216", "C252", "C252", "C252"}));
  dialog->button("Down")->click();
  EXPECT_EQ(dialog->pageText()->text(), "C216");
  // Eight presses from C216 run past the first amount, and C0 stays shown.
  for (int i = 0; i < 8; ++i) dialog->button("Down")->click();
  EXPECT_EQ(dialog->pageText()->text(), "C0");

  // Fewer pages bring the previewed page back within them.
  for (int i = 0; i < 5; ++i) dialog->button("Up")->click();
  // Five presses leave the preview at index 5 (C180). Three page steps give 0, 127 and 254, so the
  // index is brought back to the last one, 2, and C254 is shown.
  Type(dialog->rangeField(Axis::kPage, RangeField::kSteps), "3");
  EXPECT_EQ(dialog->pageText()->text(), "C254");
  // Without a page channel there is no page amount, shown as "--".
  dialog->channelBox(Axis::kPage)->setCurrentIndex(0);
  EXPECT_EQ(dialog->pageText()->text(), "--");
}

// The preview is a 16 × 16 grid. Each cell's colour is what the calibration's InksToDevice gives
// for that cell's X, Y and page amounts with every other channel at 0.
TEST_F(ChartManagerDialogTest, PreviewCellsShowTheCalibrationsColourOfTheirAmounts) {
  auto dialog = WindowWithChart("Preview");
  dialog->channelBox(Axis::kPage)->setCurrentIndex(3);
  dialog->button("Up")->click();  // page amount 36
  dialog->resize(800, 700);
  dialog->show();
  QWidget* preview = dialog->preview();
  const QImage shot = preview->grab().toImage();
  // Cells stand at a pitch of a sixteenth of the widget with one pixel between them, so a cell is
  // the pitch less one.
  const int cellWidth = preview->width() / 16 - 1;
  const int cellHeight = preview->height() / 16 - 1;
  ASSERT_GT(cellWidth, 2);
  ASSERT_GT(cellHeight, 2);

  // Channels 0, 1 and 2 are the chart's X, Y and page channels here. The page amount is the 36
  // reached with one Up.
  const auto expected = [&](std::uint8_t x, std::uint8_t y) {
    std::vector<std::uint8_t> amounts(calibration->channelCount, 0);
    amounts[0] = x, amounts[1] = y, amounts[2] = 36;
    int red = 0, green = 0, blue = 0;
    calibration->InksToDevice(amounts, red, green, blue);
    return QColor(red, green, blue);
  };
  // The column sets x and the row sets y, each stepping by the cell size plus the one-pixel gap.
  const auto cellCentre = [&](int row, int column) {
    return QPoint(column * (cellWidth + 1) + cellWidth / 2, row * (cellHeight + 1) + cellHeight / 2);
  };
  // Two corners of unlike amounts, so a cell drawn from the wrong chip shows.
  ASSERT_NE(expected(255, 0), expected(0, 255));
  EXPECT_EQ(shot.pixelColor(cellCentre(0, 15)), expected(255, 0));
  EXPECT_EQ(shot.pixelColor(cellCentre(15, 0)), expected(0, 255));
  // Row 3 and column 2 carry Y 3 × 17 = 51 and X 2 × 17 = 34.
  EXPECT_EQ(shot.pixelColor(cellCentre(3, 2)), expected(34, 51));
  // The cells stand a pixel apart on grey.
  EXPECT_EQ(shot.pixelColor(cellWidth, cellHeight / 2), QColor(128, 128, 128));
  EXPECT_EQ(shot.pixelColor(cellWidth / 2, cellHeight), QColor(128, 128, 128));
}

// Three pages on channel 2 with Page.Row.Column codes. Print all pages queues one job named after
// the calibration, and Print current queues only the previewed page.
TEST_F(ChartManagerDialogTest, PrintQueuesAllPagesOrTheCurrentOne) {
  auto dialog = WindowWithChart("Greens");
  dialog->channelBox(Axis::kPage)->setCurrentIndex(3);
  Type(dialog->rangeField(Axis::kPage, RangeField::kSteps), "3");
  dialog->codeModes()->button(1)->click();  // Page.Row.Column

  dialog->button("Print all pages")->click();
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].first, "Charts");
  const std::string& all = printer.jobs[0].second;
  EXPECT_TRUE(all.starts_with("TEXT:0,0,400,5,0,LEFT,SPOT Color charts Greens for the \"Charts\" calibration\n"));
  // One chart title, one caption per page and one code per chip: 1 + 3 + 3 × 256 = 772 TEXT
  // records.
  EXPECT_EQ(LinesStartingWith(all, "TEXT:").size(), 1u + 3u + 3u * 256u);
  // X amounts of the first row: 0, 17 .. 255 on the X channel.
  const std::vector<std::string> chips = LinesStartingWith(all, "COLOR:");
  ASSERT_EQ(chips.size(), 3u * 256u);
  // chips[1] is row 0, column 1: 31 mm across and 17 mm down, with X 17 and the Y and page amounts
  // at 0. chips[15] sits at 15 × 31 = 465 mm with X 255.
  EXPECT_TRUE(chips[1].starts_with("COLOR:31,17,30,15,SPOT,17,0,0,")) << chips[1];
  EXPECT_TRUE(chips[15].starts_with("COLOR:465,17,30,15,SPOT,255,0,0,"));

  // One Up previews page 2, whose page amount is 255 / 2 = 127 in whole numbers.
  dialog->button("Up")->click();
  dialog->button("Print current")->click();
  ASSERT_EQ(printer.jobs.size(), 2u);
  const std::string& current = printer.jobs[1].second;
  // The single page is laid out on its own, with its caption where the first page's would be, 496
  // mm wide for sixteen chip columns of 31 mm.
  EXPECT_EQ(LinesStartingWith(current, "TEXT:0,10,496,5,0,LEFT,Page ").size(), 1u);
  EXPECT_NE(current.find("TEXT:0,10,496,5,0,LEFT,Page 2\n"), std::string::npos);
  // Page 2, row 3, column 10: the chip at 9 x 31 mm across, 7 + 2 x 16 mm below the page title.
  EXPECT_NE(current.find("COLOR:279,49,30,15,SPOT,153,34,127,"), std::string::npos) << current.substr(0, 400);
  EXPECT_NE(current.find("TEXT:279.500000,49.500000,0,3,0,LEFT,2.03.10\n"), std::string::npos);
}

// The services answer the file request with the queued path, and the written file is read back as
// a colour chart.
TEST_F(ChartManagerDialogTest, ExportWritesTheChartWhereTheOperatorChose) {
  auto dialog = WindowWithChart("Reds");
  // A file there that is no chart is written afresh.
  const std::string path = scratch.str() + "/chosen.xcd";
  ASSERT_TRUE(platform::replaceFileAtomically(path, "not a chart"));
  services.filesToSave.push_back(path);
  dialog->button("Export ...")->click();
  ASSERT_EQ(services.fileRequests.size(), 1u);
  // The suggested name is the chart name with .xcd added, and the request asks before overwriting.
  EXPECT_EQ(services.fileRequests[0].initialName, "Reds.xcd");
  EXPECT_EQ(services.fileRequests[0].filter, kExportFilter);
  EXPECT_TRUE(services.fileRequests[0].overwritePrompt);
  auto chart = ReadColorChart(path);
  ASSERT_TRUE(chart) << chart.error();
  // The default 16 × 16 steps give 256 patches, each of kind 5, on a 400 × 240 page.
  EXPECT_EQ(chart->patchCount(), 256u);
  EXPECT_EQ(chart->record().pageWidth(), 400);
  EXPECT_EQ(chart->record().pageHeight(), 240);
  for (const ColorPatchRecord& patch : chart->patches()) ASSERT_EQ(patch.kind(), 5);
  EXPECT_TRUE(services.messages.empty());

  // Cancelled: nothing written; a folder that is not there: told.
  std::filesystem::remove(path);
  // The only queued path was used by the first export, so this request gets no path and nothing is
  // written.
  dialog->button("Export ...")->click();
  EXPECT_FALSE(std::filesystem::exists(path));
  services.filesToSave.push_back(scratch.str() + "/missing/chart.xcd");
  // A path inside a folder that does not exist ends in one message that names the path.
  dialog->button("Export ...")->click();
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_NE(services.LastMessage().find("missing/chart.xcd"), std::string::npos);
}

// OK saves the charts into the calibration's file. The block destroys the dialog before the
// calibration is closed and opened again.
TEST_F(ChartManagerDialogTest, OkSavesTheChartsAndAReopenedWindowShowsThem) {
  {
    auto dialog = WindowWithChart("Kept");
    Type(dialog->rangeField(Axis::kX, RangeField::kSteps), "5");
    // Page index 4 is channel 3; code mode 2 and code start 7 round out the values to be read
    // back.
    dialog->channelBox(Axis::kPage)->setCurrentIndex(4);
    dialog->codeModes()->button(2)->click();
    Type(dialog->codeStartField(), "7");
    dialog->button("OK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
  }
  CloseCalibration(std::move(calibration));
  calibration = OpenCalibration("Charts", 4);
  ASSERT_TRUE(calibration);
  ChartManagerDialog reopened(*calibration, printer, nullptr, &services);
  ASSERT_EQ(reopened.chartList()->count(), 1);
  EXPECT_EQ(reopened.chartList()->currentText(), "Kept");
  EXPECT_EQ(reopened.rangeField(Axis::kX, RangeField::kSteps)->text(), "5");
  // The reopened window selects its one chart and shows every stored value. Up is enabled because
  // a page channel is set.
  EXPECT_EQ(reopened.channelBox(Axis::kPage)->currentIndex(), 4);
  EXPECT_EQ(reopened.codeModes()->checkedId(), 2);
  EXPECT_EQ(reopened.codeStartField()->text(), "7");
  EXPECT_TRUE(reopened.button("Up")->isEnabled());

  // Cancel leaves the file as it was.
  reopened.askChartName = [] { return std::optional<std::string>("Dropped"); };
  reopened.button("New chart ...")->click();
  reopened.button("Cancel")->click();
  CloseCalibration(std::move(calibration));
  calibration = OpenCalibration("Charts", 4);
  ASSERT_TRUE(calibration);
  EXPECT_EQ(calibration->spotChartList.entries.size(), 1u);
}

// Searches every QPushButton below the window by caption and returns the first match, or null when
// none has it.
QPushButton* ButtonOf(QWidget& window, const QString& caption) {
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

// The settings window offers the chart manager only when it is given a runner for it. A click then
// hands the runner the very calibration object the window itself holds.
TEST_F(ChartManagerDialogTest, TheSettingsWindowRunsTheChartManagerOnItsOwnCalibration) {
  NoCurrentHost host;
  {
    advanced_settings::AdvancedSettingsDialog settings(host, "Charts", nullptr);
    ASSERT_TRUE(settings.opened());
    QPushButton* button = ButtonOf(settings, "Spot color chart manager");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());  // nothing to run it with
  }
  std::vector<KLT_CLASS*> ranOn;
  advanced_settings::SettingsWindowRunners runners;
  // Records the address of each calibration the runner is handed, so the test can compare it with
  // the window's own.
  runners.manageSpotCharts = [&](KLT_CLASS& opened) { ranOn.push_back(&opened); };
  advanced_settings::AdvancedSettingsDialog settings(host, "Charts", nullptr, std::move(runners));
  ASSERT_TRUE(settings.opened());
  QPushButton* button = ButtonOf(settings, "Spot color chart manager");
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(ranOn, std::vector<KLT_CLASS*>{&settings.settings().calibration()});
}

}  // namespace
