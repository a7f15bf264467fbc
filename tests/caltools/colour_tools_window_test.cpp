// The colour dialogs offscreen: in the colour search a Lab colour typed and left and a reading
// of a simulated Spectrolino arriving with the next tick; in the colour properties a name and
// an ink value typed and stored by OK; Escape in the proofing dialog.
// Checked without screenshots: texts of the labels and pixels of the grabbed dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "foundation/colour/colour_chart_file.h"
#include "caltools/colour_properties/colour_properties_dialog.h"
#include "caltools/colour_search/colour_search_dialog.h"
#include "caltools/instrument_calls.h"
#include "caltools/proofing/proofing_dialog.h"
#include "layout/layout_view.h"
#include "tests/app/qt_test_application.h"
#include "tests/caltools/colour_calibrations.h"
#include "tests/caltools/simulated_instrument.h"
#include "tests/support/instruments/instrument_models.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace caltools;

using instrument_test::kSpectrolinoKind;

// Answers OK to every message box that shows while it lives (the instrument's questions).
class AcceptingMessages {
 public:
  // The 10 ms timer keeps firing while a modal message box runs its own event loop. That is how a
  // box shown inside a blocking call, such as the dialog's constructor, gets answered. Destroying
  // the object destroys the timer, which ends the answering.
  AcceptingMessages() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Only a modal QMessageBox is answered; any other modal widget is left alone. The box's text
      // is recorded before it is closed.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        questions.push_back(box->text().toStdString());
        // The Ok button is preferred; a box without one is closed through accept() instead.
        box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click() : box->accept();
      }
    });
    timer_.start(10);
  }
  // Texts of the answered boxes, in the order they showed.
  std::vector<std::string> questions;

 private:
  QTimer timer_;
};

// Searches the whole child tree by object name. A missing widget is reported as a non-fatal
// failure naming it, and the null result is still returned.
template <class T>
T* child(QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Return after the keys makes the edit commit its text, so the dialog takes the value and
// reformats it. The Lab test below relies on this when it expects "60.00" back.
void typeAndLeave(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// Each test starts with no calibrations and opens a synthetic RGB calibration named "Window" at
// step 5, which the expected title "Window (Step 5)" reflects.
class ColourSearchWindow : public caltools_test::SimulatedInstrumentTest {
 protected:
  ColourSearchWindow() { qt_test::EnsureApplication(); }
  void SetUp() override {
    // Removing calibrations here and again in TearDown keeps a failed test from leaving one behind
    // for the next.
    calibration_test::RemoveAllCalibrations();
    calibration_ = colour_tools_test::OpenSynthetic("Window", 5, calibration_test::ProfileKind::kRgb);
    ASSERT_NE(calibration_, nullptr);
  }
  void TearDown() override {
    // CloseCalibration takes the calibration by move, so calibration_ is empty afterwards.
    CloseCalibration(std::move(calibration_));
    calibration_test::RemoveAllCalibrations();
  }
  std::unique_ptr<KLT_CLASS> calibration_;
};

TEST_F(ColourSearchWindow, ATypedLabColourAndAReadingShowTheirInksAndSwatches) {
  // The simulated Spectrolino is started and its settings written before the dialog opens, so the
  // dialog finds an instrument to measure with.
  simulation::InstrumentSimulator& instrument = startInstrument(kSpectrolinoKind);
  ASSERT_EQ(WriteSpectroSettings("Gretag Spectrolino", caltools_test::kPort), 1);
  // The dialog lives in a unique_ptr so it can be built inside the answering scope, outlive it,
  // and be destroyed before CloseSpectro.
  std::unique_ptr<ColourSearchDialog> dialog;
  std::vector<std::vector<int>> marked;  // red, green, blue and atlas kind of each colour marked
  {
    // Scoped to construction only, so later message boxes are not answered behind the test's back.
    AcceptingMessages answering;
    dialog = std::make_unique<ColourSearchDialog>(
        *calibration_, MakeLayerInstrument(),
        [&marked](int red, int green, int blue, int kind) { marked.push_back({red, green, blue, kind}); }, nullptr);
    // Opening the dialog with the instrument connected shows at least one question.
    EXPECT_FALSE(answering.questions.empty());
  }
  ColourSearch& search = dialog->search();
  ASSERT_TRUE(search.measuring());
  EXPECT_EQ(dialog->windowTitle(), "Color search - Window (Step 5)");
  dialog->show();

  // mode3 selects Lab entry, as the check of search.mode() confirms. Each Lab value is committed
  // on its own and is stored with two decimals.
  child<QRadioButton>(*dialog, "mode3")->click();
  typeAndLeave(child<QLineEdit>(*dialog, "lab0"), "60");
  typeAndLeave(child<QLineEdit>(*dialog, "lab1"), "20");
  typeAndLeave(child<QLineEdit>(*dialog, "lab2"), "-30");
  ASSERT_EQ(search.mode(), SearchMode::kLab);
  EXPECT_EQ(search.fields.lab, (std::array<std::string, 3>{"60.00", "20.00", "-30.00"}));

  // The texts of the inks and the result.
  for (int i = 0; i < kSearchInks; ++i) {
    // Every ink label mirrors the search's inkCode and paintText for that index.
    EXPECT_EQ(child<QLabel>(*dialog, ("inkCode" + std::to_string(i)).c_str())->text().toStdString(),
              search.inkCode(i));
    EXPECT_EQ(child<QLabel>(*dialog, ("paintText" + std::to_string(i)).c_str())->text().toStdString(),
              search.paintText(i));
  }
  // Two fixed points of the result: the first paint text begins with "K=" and ink code 4 shows
  // "-".
  EXPECT_EQ(child<QLabel>(*dialog, "paintText0")->text().left(2), "K=");
  EXPECT_EQ(child<QLabel>(*dialog, "inkCode4")->text(), "-");
  const ColourValues wanted = search.wanted();
  std::uint8_t r = 0, g = 0, b = 0;
  // The expected result text is built from the wanted RGB and its preview conversion. For example,
  // wanted 10 20 30 converting to 11,21,31 gives "RGB ==> RGB_ICC:\n10 20 30 ==> 11,21,31".
  calibration_->RgbToPreviewRgb(wanted.red, wanted.green, wanted.blue, r, g, b);
  EXPECT_EQ(child<QLabel>(*dialog, "result")->text().toStdString(),
            "RGB ==> RGB_ICC:\n" + std::to_string(wanted.red) + " " + std::to_string(wanted.green) + " " +
                std::to_string(wanted.blue) + " ==> " + std::to_string(r) + "," + std::to_string(g) + "," +
                std::to_string(b));

  // The paint swatch shows the ICC colour.
  auto* paintPlace = child<QStackedWidget>(*dialog, "paintSwatch");
  // The swatch centre is mapped into dialog coordinates because the grab covers the whole dialog,
  // not the swatch.
  const QPoint centre = paintPlace->mapTo(dialog.get(), paintPlace->rect().center());
  // grab() renders the widget itself, so the check works offscreen without a screenshot of the
  // screen.
  const QImage shot = dialog->grab().toImage();
  EXPECT_EQ(shot.pixelColor(centre), QColor(r, g, b));

  // The atlas buttons mark the wanted colour in the atlas of their kind.
  child<QPushButton>(*dialog, "extendedAtlas")->click();
  // The extended atlas button reports kind 2 and the standard one kind 1, recorded in click order.
  child<QPushButton>(*dialog, "standardAtlas")->click();
  EXPECT_EQ(marked, (std::vector<std::vector<int>>{{wanted.red, wanted.green, wanted.blue, 2},
                                                   {wanted.red, wanted.green, wanted.blue, 1}}));

  // A reading arrives with a tick of the measuring timer.
  instrument.press();
  // The reading comes with a later tick of the measuring timer. The test therefore waits, up to 60
  // s, for lab0 to leave the value committed earlier.
  auto* lab0 = child<QLineEdit>(*dialog, "lab0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lab0->text() != "60.00"; }, 60000));
  float L = 0, a = 0, bb = 0;
  // The expected Lab is computed from the first patch of SmallSheet and compared within 1.0 per
  // component.
  PatchSpectrumToLab(caltools_test::SmallSheet().patches[0], L, a, bb);
  EXPECT_NEAR(lab0->text().toDouble(), L, 1.0);
  EXPECT_NEAR(child<QLineEdit>(*dialog, "lab1")->text().toDouble(), a, 1.0);
  EXPECT_NEAR(child<QLineEdit>(*dialog, "lab2")->text().toDouble(), bb, 1.0);
  // A reading leaves the Lab mode selected.
  EXPECT_TRUE(child<QRadioButton>(*dialog, "mode3")->isChecked());
  // The dialog is destroyed before CloseSpectro so that its own closing of the instrument comes
  // first.
  dialog.reset();
  EXPECT_EQ(CloseSpectro(), 0);  // the dialog closed it already
}

TEST_F(ColourSearchWindow, ColourPropertiesTakeANameAndInkValuesAndStoreThemOnOk) {
  ColorPatchRecord entry;  // not defined yet
  // The dialog edits entry in place, and OK writes the typed values into it.
  ColourPropertiesDialog dialog(*calibration_, &entry, nullptr);
  dialog.show();
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // OK stays disabled until a name is typed; the hex field starts at 000000.
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(child<QLineEdit>(dialog, "hex")->text(), "000000");
  QTest::keyClicks(child<QLineEdit>(dialog, "name"), "Fresh");
  EXPECT_TRUE(ok->isEnabled());
  // mode5 switches the entry to ink values.
  child<QRadioButton>(dialog, "mode5")->click();
  // Black's 255 came with the RGB black the entry opened with.
  EXPECT_EQ(child<QLineEdit>(dialog, "ink0")->text(), "255");
  // Typing 300 into ink1 is clamped to 255 when committed. Changing the inks also updates the hex
  // field.
  typeAndLeave(child<QLineEdit>(dialog, "ink0"), "0");
  typeAndLeave(child<QLineEdit>(dialog, "ink1"), "300");
  EXPECT_EQ(child<QLineEdit>(dialog, "ink1")->text(), "255");
  EXPECT_NE(child<QLineEdit>(dialog, "hex")->text(), "000000");
  ok->click();
  // OK accepts the dialog and stores the name "Fresh", the ink-values kind and ink 1 as 255.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(entry.name(), "Fresh");
  EXPECT_EQ(entry.kind(), colour_chart::kInkValues);
  EXPECT_EQ(entry.inkValue(1), 255);
}

TEST(ProofingWindow, EscapeEndsTheDialogWithoutDeletingOrStoring) {
  qt_test::EnsureApplication();
  test_support::ScratchFolder data;
  // A scratch data folder holds one proofing profile and a default file naming it. The checks
  // after Escape compare against these.
  data.writeFile("Proofing ICC/A.icc", "profile");
  data.writeFile("Proofing ICC/default", "A.icc");
  LayoutView page;
  // The page already proofs with A.icc, so the list opens on it.
  ASSERT_TRUE(page.SetProofingProfile("A.icc"));
  ProofingDialog dialog(page, data.str(), nullptr);
  auto* list = child<QComboBox>(dialog, "profiles");
  EXPECT_EQ(list->currentText(), "A.icc");
  // Selecting an entry other than A.icc gives Escape a change to discard.
  list->setCurrentIndex(0);  // "None"
  // exec() blocks, so Escape is queued with a zero-delay shot that runs inside the dialog's own
  // event loop.
  QTimer::singleShot(0, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  // After Escape, the profile file still exists, the default file still names A.icc and the page
  // keeps A.icc.
  EXPECT_TRUE(std::filesystem::exists(data.path() / "Proofing ICC" / "A.icc"));
  std::ifstream stored(data.path() / "Proofing ICC" / "default");
  std::string text;
  stored >> text;
  EXPECT_EQ(text, "A.icc");
  EXPECT_EQ(page.ProofingProfile(), "A.icc");
}

}  // namespace
