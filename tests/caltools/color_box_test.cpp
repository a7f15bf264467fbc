// The swatch widget paints what its look says, steps its stripes on repaints and reports
// clicks with its identifier. Offscreen; colours are sampled from grabbed images.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "caltools/swatch/color_box.h"
#include "tests/app/qt_test_application.h"

namespace caltools_test {
namespace {

using namespace caltools;

// The application exists before the first widget of a fixture.
struct WithApplication {
  // Constructing this base first makes the application exist before ColorBoxTest's members,
  // because C++ initialises base classes before members and the parent widget is a member.
  WithApplication() { qt_test::EnsureApplication(); }
};

class ColorBoxTest : public testing::Test, private WithApplication {
 protected:
  ColorBoxTest() {
    parent.resize(200, 100);
    // The box gets identifier 1234, which the click test expects back as the first argument of
    // clicked.
    box = new ColorBox(1234, &parent);
    box->setGeometry(10, 10, 40, 30);
    // Two ink values, 255 and 0, with a flat spectrum of 40 marked as measured; the double-click
    // test expects the inks to show as "C=255, K=0" in the title.
    patch.makePatch(std::vector<std::uint8_t>{255, 0});
    Spectrum spectrum;
    spectrum.fill(40.0f);
    patch.setSpectrum(spectrum);
    patch.setMeasured(true);
  }

  // Samples the middle pixel of a fresh grab, (20, 15) for the 40 x 30 box, away from the black
  // frame checked at the corner (0, 0).
  QColor centre() { return box->grab().toImage().pixelColor(box->width() / 2, box->height() / 2); }

  QWidget parent;
  ColorBox* box = nullptr;
  PatchRecord patch;
};

TEST_F(ColorBoxTest, PaintsItsOwnColourAndAMeasuredPatchInItsScreenColour) {
  box->setOwnColour({10, 20, 30});
  EXPECT_EQ(centre(), QColor(10, 20, 30));
  EXPECT_EQ(box->grab().toImage().pixelColor(0, 0), QColor(Qt::black)) << "the frame";

  box->setPatch(&patch);
  box->setDisplayColour([](const PatchRecord&) { return RgbColour{255, 0, 0}; });
  EXPECT_EQ(centre(), QColor(255, 0, 0));
  SetSwatchGreyView(true);
  // The grey view shows the red screen colour as 76 in every channel; it is a global switch, so
  // the test turns it off again before the next test.
  EXPECT_EQ(centre(), QColor(76, 76, 76));
  SetSwatchGreyView(false);
}

TEST_F(ColorBoxTest, WithoutAScreenColourOfItsDialogItUsesTheBuiltInProfile) {
  box->setPatch(&patch);
  const QColor shown = centre();
  EXPECT_EQ(shown.red(), shown.green());
  EXPECT_EQ(shown.green(), shown.blue()) << "a flat 40 % spectrum is a neutral grey";
  EXPECT_GT(shown.red(), 100);
  EXPECT_LT(shown.red(), 200);
}

TEST_F(ColorBoxTest, ASelectedBoxStepsItsStripesAtEveryRepaint) {
  box->setPatch(&patch);
  box->setSelected(true);
  EXPECT_EQ(box->look().stripePattern, 0);
  (void)box->grab();
  // One repaint of a selected box moves the pattern from 0 to 1, and three more bring it back to
  // 0, so the stripes cycle through four patterns.
  EXPECT_EQ(box->look().stripePattern, 1);
  (void)box->grab();
  (void)box->grab();
  (void)box->grab();
  EXPECT_EQ(box->look().stripePattern, 0);
  box->setSelected(false);
  (void)box->grab();
  // Once deselected, a repaint leaves the pattern at 0.
  EXPECT_FALSE(box->look().stripePattern);
}

TEST_F(ColorBoxTest, AClickGivesItsIdentifierADoubleClickTheInformationTitle) {
  QSignalSpy clicks(box, &ColorBox::clicked);
  QTest::mouseClick(box, Qt::LeftButton);
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks.front().front().toInt(), 1234);

  patch.setRgb(1, 2, 3);
  box->setPatch(&patch);
  box->setInkNames([] { return std::vector<std::string>{"Cyan", "Black"}; });
  QTest::mouseDClick(box, Qt::LeftButton);
  // The title lists each ink name's initial with its value, then " - Lab: ", and ends with the RGB
  // set by setRgb.
  EXPECT_TRUE(parent.windowTitle().startsWith("C=255, K=0,  - Lab: ")) << parent.windowTitle().toStdString();
  EXPECT_TRUE(parent.windowTitle().endsWith(" - RGB: 1 2 3"));
}

}  // namespace
}  // namespace caltools_test
