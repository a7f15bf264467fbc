/*
 * Drives the advanced settings dialog through its Qt widgets, using calibrations that the fixture
 * writes into a scratch calibration folder. Each test opens a dialog on a named calibration and
 * changes fields or the colour replacement list. It accepts, then opens a fresh dialog on the same
 * name to read back what OK stored. Colour entry is replaced through the dialog's editColour
 * callback, and modal boxes are answered by AnswerNext handlers registered before the call that
 * opens them. Chart printing goes through a placeChart runner that records the chart instead of
 * placing it.
 */
#include "caltools/advanced_settings/advanced_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "calibration/object/klt_class.h"
#include "caltools/colour_list/colour_import_dialog.h"
#include "caltools/colour_list/print_correction_dialog.h"
#include "caltools/colour_properties/colour_properties_dialog.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/no_current_settings_host.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/widget_testing.h"

namespace {

using namespace advanced_settings;
using settings_host_test::NoCurrentHost;
using widget_testing::AnswerNext;
using colour_list::kKindLab;
using colour_list::kKindRgb;

// Answers the next message box with OK and keeps its text.
void CloseNextMessage(std::string& text) {
  // The handler must be registered before the call that raises the box. The string is captured by
  // reference, so it must still be alive when the box appears.
  AnswerNext<QMessageBox>([&text](QMessageBox* box) {
    text = box->text().toStdString();
    box->accept();
  });
}

// Builds a present colour whose display red and first integer value are both `red`, with green and
// blue left at 0. Colour("Red", kKindRgb, 250) therefore lists as "250 0 0" in the values column.
ColorPatchRecord Colour(const std::string& name, std::uint8_t kind, std::int32_t red) {
  ColorPatchRecord record;
  record.setName(name);
  record.setKind(kind);
  record.setPresent(true);
  record.setDisplayColour(static_cast<std::uint8_t>(red), 0, 0);
  record.setIntValue(0, red);
  return record;
}

// Stores a colour replacement list in a calibration's folder, as its settings save it.
void WriteList(const std::string& calibration, const std::vector<ColorPatchRecord>& records) {
  // The list goes to chart.xcd in the calibration's folder. A failing ASSERT here only returns
  // from this helper, so the calling test carries on.
  ColorChartFile list = colour_list::NewColourList();
  for (const ColorPatchRecord& record : records) ASSERT_TRUE(list.appendPatch(record));
  ASSERT_TRUE(WriteColorChart((calibration_test::CalibrationFolder(calibration) / "chart.xcd").string(), list));
}

// Reads column 0, top to bottom, so the tests can compare both the names and the order of the
// list.
std::vector<std::string> RowNames(const QTableWidget* table) {
  std::vector<std::string> names;
  for (int row = 0; row < table->rowCount(); ++row) names.push_back(table->item(row, 0)->text().toStdString());
  return names;
}

// Before each test, a version 681 calibration named "Window" is written, in state 5 with a
// calibration page grid of 3. The host's program folder points at the fixture's own scratch
// folder.
class AdvancedSettingsDialogTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    // The Qt application is made sure of before any dialog or widget is built in a test.
    qt_test::EnsureApplication();
    host.programFolder = program.str();
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Window";
    options.version = 681;
    options.state = 5;
    options.calibrationPageGrid = 3;
    calibration_test::SyntheticCalibration::Write(options);
  }
  NoCurrentHost host;
  test_support::ScratchFolder program;
};

TEST_F(AdvancedSettingsDialogTest, InkLimitAndAddedColourAreStoredOnOk) {
  {
    AdvancedSettingsDialog dialog(host, "Window", nullptr);
    ASSERT_TRUE(dialog.opened());
    dialog.inkLimitBox()->setCurrentIndex(5);  // "250 %"
    // "Add color..." through the colour properties dialog, its fields filled as typed.
    dialog.editColour = [&](ColorPatchRecord& record) {
      // The properties dialog edits `record` in place through its pointer. The test fills the
      // fields as if typed in RGB mode and returns what Accept returns, as the dialog's OK would.
      caltools::ColourPropertiesDialog properties(dialog.settings().calibration(), &record, &dialog);
      properties.properties().SetInputMode(caltools::PropertiesMode::kRgb);
      properties.properties().fields.name = "Brand red";
      properties.properties().fields.red = "200";
      properties.properties().fields.green = "10";
      properties.properties().fields.blue = "20";
      return properties.properties().Accept();
    };
    dialog.AddColour();
    ASSERT_EQ(dialog.listWidget()->rowCount(), 1);
    EXPECT_EQ(dialog.listWidget()->item(0, 0)->text(), "Brand red");
    // Column 3 shows the three values separated by spaces. Column 5 shows the same colour as hex:
    // 200, 10, 20 gives C8, 0A, 14.
    EXPECT_EQ(dialog.listWidget()->item(0, 3)->text(), "200 10 20");
    EXPECT_EQ(dialog.listWidget()->item(0, 5)->text(), "C80A14");

    dialog.show();
    // Column 1 is the colour swatch. The grab renders the shown viewport, so the pixel at the
    // cell's centre must be exactly the record's colour, both unselected and selected.
    const QRect cell = dialog.listWidget()->visualItemRect(dialog.listWidget()->item(0, 1));
    const QImage shot = dialog.listWidget()->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(200, 10, 20));
    // A selected row still shows its colour, not the selection's.
    dialog.listWidget()->selectRow(0);
    EXPECT_EQ(dialog.listWidget()->viewport()->grab().toImage().pixelColor(cell.center()), QColor(200, 10, 20));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The first dialog was destroyed at the end of its block, so this one reads only what OK wrote
  // to the calibration.
  AdvancedSettingsDialog reopened(host, "Window", nullptr);
  ASSERT_TRUE(reopened.opened());
  EXPECT_EQ(reopened.inkLimitBox()->currentIndex(), 5);
  // Ink limit index 5 is stored as a limit of 250.
  EXPECT_EQ(reopened.settings().calibration().parms.rgbInkLimit, 250);
  ASSERT_EQ(reopened.listWidget()->rowCount(), 1);
  EXPECT_EQ(reopened.listWidget()->item(0, 0)->text(), "Brand red");
}

// For each version, two colours are added and kept with OK. Reopening must show both in order, and
// deleting the first must then survive a second OK. The count label reads "No color chart
// available" at zero, "2 colors" for two and "1 color" for one.
TEST_F(AdvancedSettingsDialogTest, ColourListEditsSurviveOkAndReopeningForEveryVersion) {
  // Version 700 saves its list like the older versions (it used to drop it on OK).
  for (int version : {681, 700}) {
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Round trip";
    options.version = version;
    options.state = 5;
    options.calibrationPageGrid = 3;
    calibration_test::SyntheticCalibration::Write(options);
    {
      AdvancedSettingsDialog dialog(host, "Round trip", nullptr);
      ASSERT_TRUE(dialog.opened()) << version;
      EXPECT_EQ(dialog.colourGroup()->countLabel()->text(), "No color chart available");
      for (const char* name : {"Brand red", "Brand blue"}) {
        // Each callback overwrites the record the dialog passes in and returns true, standing in
        // for a confirmed colour dialog.
        dialog.editColour = [name](ColorPatchRecord& record) {
          record = Colour(name, kKindRgb, 120);
          return true;
        };
        dialog.AddColour();
      }
      dialog.accept();
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << version;
    }
    {
      AdvancedSettingsDialog reopened(host, "Round trip", nullptr);
      ASSERT_TRUE(reopened.opened());
      EXPECT_EQ(RowNames(reopened.listWidget()), (std::vector<std::string>{"Brand red", "Brand blue"})) << version;
      EXPECT_EQ(reopened.colourGroup()->countLabel()->text(), "2 colors");
      // Deleting the first colour is stored too.
      reopened.listWidget()->setCurrentCell(0, 0);
      reopened.listWidget()->selectRow(0);
      // DeleteSelected acts on the selected row and asks first; the confirmation is answered Yes.
      AnswerNext<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
      reopened.colourGroup()->DeleteSelected();
      EXPECT_EQ(RowNames(reopened.listWidget()), (std::vector<std::string>{"Brand blue"}));
      reopened.accept();
    }
    AdvancedSettingsDialog last(host, "Round trip", nullptr);
    ASSERT_TRUE(last.opened());
    EXPECT_EQ(RowNames(last.listWidget()), (std::vector<std::string>{"Brand blue"})) << version;
    EXPECT_EQ(last.colourGroup()->countLabel()->text(), "1 color");
  }
}

// With no list anywhere, import refuses with a message. Then "Source" gets Red, the Lab colour Sky
// and Rose, while the window holds "red" and "Red". Importing RGB only must replace "Red" in its
// place, append "Rose" and leave "Sky" out. "red" stays as a colour of its own, because names are
// matched with their case.
TEST_F(AdvancedSettingsDialogTest, ImportCorrectionMergesTheChosenCalibrationsList) {
  AdvancedSettingsDialog dialog(host, "Window", nullptr);
  ASSERT_TRUE(dialog.opened());
  // No calibration carries a list yet: nothing to choose from.
  std::string message;
  CloseNextMessage(message);
  dialog.colourGroup()->ImportCorrection();
  EXPECT_EQ(message, "No color replacement information available!");

  calibration_test::SyntheticCalibration::Options options;
  options.name = "Source";
  calibration_test::SyntheticCalibration::Write(options);
  // Sky is a Lab record whose first float value is 70; clearing the Lab box keeps it out of the
  // merge.
  ColorPatchRecord sky = Colour("Sky", kKindLab, 0);
  sky.setFloatValue(0, 70);
  WriteList("Source", {Colour("Red", kKindRgb, 250), sky, Colour("Rose", kKindRgb, 200)});
  dialog.editColour = [](ColorPatchRecord& record) {
    record = Colour("red", kKindRgb, 10);  // the name differs in case: a colour of its own
    return true;
  };
  dialog.AddColour();
  dialog.editColour = [](ColorPatchRecord& record) {
    record = Colour("Red", kKindRgb, 20);
    return true;
  };
  dialog.AddColour();

  std::vector<std::string> offered;
  // The handler collects every calibration offered and checks that all four option boxes start
  // checked. Only then does it choose Source and clear the Lab and convert options.
  AnswerNext<colour_list::ColourImportDialog>([&](colour_list::ColourImportDialog* import) {
    for (int i = 0; i < import->calibrationBox()->count(); ++i)
      offered.push_back(import->calibrationBox()->itemText(i).toStdString());
    for (QCheckBox* box : {import->rgbBox(), import->labBox(), import->densityBox(), import->convertBox()})
      EXPECT_TRUE(box->isChecked());
    import->calibrationBox()->setCurrentText("Source");
    import->labBox()->setChecked(false);
    import->convertBox()->setChecked(false);
    import->accept();
  });
  dialog.colourGroup()->ImportCorrection();
  // The window's own calibration has no list on disk yet; only Source is offered.
  EXPECT_EQ(offered, (std::vector<std::string>{"Source"}));
  // "Red" replaced in place, "Rose" appended, the Lab colour left out.
  EXPECT_EQ(RowNames(dialog.listWidget()), (std::vector<std::string>{"red", "Red", "Rose"}));
  // Row 1 keeps its place but now carries Source's value of 250.
  EXPECT_EQ(dialog.listWidget()->item(1, 3)->text(), "250 0 0");
  EXPECT_EQ(dialog.colourGroup()->countLabel()->text(), "3 colors");
  EXPECT_TRUE(dialog.colourGroup()->deleteButton()->isEnabled());
}

// 25 colours are stored for "Window". Printing is disabled until a placeChart runner is given.
// With the runner, valid grids place one padded chart: 100 records for 10 by 10 and 50 for 5 by 5.
// Grids with 0 or 256 columns are refused with kPrintGridText and nothing is placed.
TEST_F(AdvancedSettingsDialogTest, PrintPlacesThePaddedListAndTheWindowStaysOpen) {
  std::vector<ColorPatchRecord> records;
  for (int i = 0; i < 25; ++i) records.push_back(Colour("C" + std::to_string(i), kKindRgb, i));
  WriteList("Window", records);
  {
    // Without the chart placement the list cannot be printed.
    AdvancedSettingsDialog dialog(host, "Window", nullptr);
    ASSERT_TRUE(dialog.opened());
    EXPECT_FALSE(dialog.colourGroup()->printButton()->isEnabled());
  }
  struct Placed {
    std::size_t records = 0, count = 0;
    int columns = 0, rows = 0;
    std::string path;
  };
  std::vector<Placed> placed;
  SettingsWindowRunners runners;
  // Records the patch count, the record count stated in the chart header, the grid and the target
  // path. It returns true so the print counts as placed.
  runners.placeChart = [&](ColorChartFile& chart, const std::string& path) {
    placed.push_back({chart.patchCount(), chart.record().count(), chart.record().columns(), chart.record().rows(), path});
    return true;
  };
  AdvancedSettingsDialog dialog(host, "Window", nullptr, runners);
  ASSERT_TRUE(dialog.opened());
  dialog.show();
  ASSERT_TRUE(dialog.colourGroup()->printButton()->isEnabled());

  struct Case {
    std::string columns, rows;
    bool refused;
    std::size_t records;
  };
  // Each case lists the columns and rows typed, whether the grid is refused, and how many records
  // the placed chart must hold.
  const Case cases[] = {{"10", "10", false, 100}, {"0", "10", true, 0}, {"256", "1", true, 0}, {"5", "5", false, 50}};
  for (const Case& c : cases) {
    placed.clear();
    std::string message;
    std::string opening;
    // Types the case's grid and, for a refused grid, registers the message handler before accept,
    // because accept raises the message. A refused grid stays visible, so reject is needed to let
    // PrintList return.
    AnswerNext<colour_list::PrintCorrectionDialog>([&](colour_list::PrintCorrectionDialog* grid) {
      opening = grid->columnsField()->text().toStdString() + " x " + grid->rowsField()->text().toStdString();
      grid->columnsField()->setText(QString::fromStdString(c.columns));
      grid->rowsField()->setText(QString::fromStdString(c.rows));
      if (c.refused) CloseNextMessage(message);
      grid->accept();
      // A refused grid keeps the dialog open for another choice.
      EXPECT_EQ(grid->isVisible(), c.refused);
      if (c.refused) grid->reject();
    });
    dialog.colourGroup()->PrintList();
    // The opening grid is expected to be the same in every case, so a refused choice does not
    // carry into the next call.
    EXPECT_EQ(opening, "10 x 10");
    if (c.refused) {
      EXPECT_EQ(message, colour_list::kPrintGridText) << c.columns << " x " << c.rows;
      EXPECT_TRUE(placed.empty());
      continue;
    }
    ASSERT_EQ(placed.size(), 1u) << c.columns;
    EXPECT_EQ(placed[0].records, c.records);
    EXPECT_EQ(placed[0].count, c.records);  // a chart file states all its records
    EXPECT_EQ(placed[0].columns, std::stoi(c.columns));
    EXPECT_EQ(placed[0].path, colour_list::kPrintChartPath);
    // The settings stay open with the list as it was.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.listWidget()->rowCount(), 25);
  }
}

// With twelve inks, ink 0 has no density field, and inks 1 to channels minus 1 each have one.
// Typed values are clamped to 255. A levels value of 0 disables Print result, and the last density
// and the levels value must survive OK and reopening.
TEST_F(AdvancedSettingsDialogTest, EveryInkHasItsDensityFieldAndTheFieldsKeepTheirLimits) {
  calibration_test::SyntheticCalibration::Options options;
  options.name = "Twelve";
  options.inks = {"Black", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue", "Orange", "Violet", "Spot1", "Spot2", "Spot3"};
  calibration_test::SyntheticCalibration::Write(options);
  AdvancedSettingsDialog dialog(host, "Twelve", nullptr);
  ASSERT_TRUE(dialog.opened());
  const int channels = dialog.settings().calibration().channelCount;
  ASSERT_GT(channels, 10);
  EXPECT_EQ(dialog.densityField(0), nullptr);
  for (int ink = 1; ink < channels; ++ink) ASSERT_NE(dialog.densityField(ink), nullptr) << ink;
  EXPECT_EQ(dialog.densityField(channels), nullptr);

  QLineEdit* last = dialog.densityField(channels - 1);
  last->selectAll();
  QTest::keyClicks(last, "300");
  EXPECT_EQ(last->text(), "255");
  // The keystroke lands after "255", making "2550", which the field clamps back to 255.
  QTest::keyClicks(last, "0");  // the field is rewritten again
  EXPECT_EQ(last->text(), "255");
  last->setText("");
  QTest::keyClicks(last, "42");
  dialog.levelsField()->selectAll();
  QTest::keyClicks(dialog.levelsField(), "300");
  EXPECT_EQ(dialog.levelsField()->text(), "255");
  // Any levels value above zero, here the clamped 255, enables Print result.
  EXPECT_TRUE(dialog.printResultButton()->isEnabled());
  dialog.levelsField()->selectAll();
  QTest::keyClicks(dialog.levelsField(), "0");
  EXPECT_FALSE(dialog.printResultButton()->isEnabled());
  dialog.levelsField()->selectAll();
  QTest::keyClicks(dialog.levelsField(), "7");
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);

  AdvancedSettingsDialog reopened(host, "Twelve", nullptr);
  ASSERT_TRUE(reopened.opened());
  // The last ink's density and the levels value typed before OK are read back from the stored
  // calibration.
  EXPECT_EQ(reopened.densityField(channels - 1)->text(), "42");
  EXPECT_EQ(reopened.levelsField()->text(), "7");
}

}  // namespace
