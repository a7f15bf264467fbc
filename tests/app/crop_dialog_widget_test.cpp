// The image crop dialog driven offscreen over a generated TIFF: the box it opens with and
// OK's answer, a rubber band drawn with the mouse, typed millimetres, Reset, the colour
// readout of a held right button, the dialog run for an image object, and closing it
// while a large image still loads. A screenshot is kept as a test artefact.

#include "app/dialogs/crop_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "layout/layout_object.h"
#include "tests/app/calibration_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

// 936 x 696 pixels at 254 dpi (10 pixels a millimetre): two image pixels a window pixel,
// shown at (6, 6) in the 480 x 360 preview.
constexpr int kImageWidth = 936;
// At 254 dpi a pixel is a tenth of a millimetre, so 936 x 696 pixels read back in the fields as
// 93.60 x 69.60 mm.
constexpr int kImageHeight = 696;

// Each test gets its own scratch folder and a fresh design.tif; the 254 dpi resolution tags are
// what the dialog's millimetre fields are computed from.
class CropDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // A QApplication has to exist before any widget is built, so this runs ahead of every dialog
    // the tests create.
    qt_test::EnsureApplication();
    image_ = folder_.path() / "design.tif";
    pxf_test::writeTiff(image_, {.width = kImageWidth, .height = kImageHeight, .rowsPerStrip = 16,
                                 .xResolution = 254.0f, .yResolution = 254.0f});
  }

  // Events are pumped on every poll so that news of the loaded preview can reach the window; the
  // result is WaitFor's, false meaning previewLoaded never turned true.
  static bool WaitForPreview(CropDialog& dialog) {
    return test_support::WaitFor([&] {
      QApplication::processEvents();
      return dialog.imageWindow()->previewLoaded();
    });
  }
  // The lookups go by object name, so these strings must match the names the dialog gives its
  // fields and buttons.
  static QLineEdit* Field(CropDialog& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }
  static QPushButton* Button(CropDialog& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }
  // Fields come back in the order origin x, origin y, width, height, each with two decimals and
  // padded to five characters, as in " 0.00".
  static std::vector<std::string> FieldTexts(CropDialog& dialog) {
    std::vector<std::string> texts;
    for (const char* name : {"originX", "originY", "cropWidth", "cropHeight"})
      texts.push_back(Field(dialog, name)->text().toStdString());
    return texts;
  }
  // selectAll makes the typed text replace the old value; with leave set, Return commits the
  // field, and without it the field stays edited but uncommitted, which the OK case relies on.
  static void Type(QLineEdit* field, const char* text, bool leave) {
    field->selectAll();
    QTest::keyClicks(field, text);
    if (leave) QTest::keyClick(field, Qt::Key_Return);
  }

  test_support::ScratchFolder folder_;
  std::filesystem::path image_;
};

// An empty PixelBox opens the dialog on the whole image.
TEST_F(CropDialogTest, OpensWithTheWholeImageAndOkWithoutChangeLeavesItUncropped) {
  CropDialog dialog(image_.string(), {}, -1, {});
  EXPECT_EQ(dialog.windowTitle().toStdString(), image_.string());
  EXPECT_EQ(FieldTexts(dialog), (std::vector<std::string>{" 0.00", " 0.00", "93.60", "69.60"}));
  dialog.show();
  ASSERT_TRUE(WaitForPreview(dialog));
  // The box reads as left, top, right, bottom in window pixels: 6 + 936 / 2 = 474 and 6 + 696 / 2
  // = 354.
  EXPECT_EQ(dialog.box().windowBox(), (WindowBox{6, 6, 474, 354}));
  Button(dialog, "ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const ImageCrop crop = dialog.crop();
  // Even with the crop disabled, the full image size still comes back in width and height.
  EXPECT_FALSE(crop.enabled);
  EXPECT_EQ(crop.width, kImageWidth);
  EXPECT_EQ(crop.height, kImageHeight);
}

TEST_F(CropDialogTest, ARubberBandDrawnWithTheMouseBecomesTheCrop) {
  CropDialog dialog(image_.string(), {}, -1, {});
  dialog.show();
  ASSERT_TRUE(WaitForPreview(dialog));
  QWidget* window = dialog.imageWindow();
  // Window to image is (w - 6) * 2: the press gives (100, 100) and the release (300, 200), so the
  // band is 200 x 100 pixels, 10/10/20/10 mm.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(56, 56));
  QTest::mouseMove(window, QPoint(120, 90));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(156, 106));
  EXPECT_EQ(FieldTexts(dialog), (std::vector<std::string>{"10.00", "10.00", "20.00", "10.00"}));

  // A band of 8 window pixels across is dropped.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 200));
  // Sixteen image pixels across is too small a band, so the previous crop stays.
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(308, 240));
  EXPECT_EQ(dialog.box().crop(), (PixelBox{100, 100, 200, 100}));

  // Dragging the centre handle moves the box, its size unchanged.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(106, 81));
  QTest::mouseMove(window, QPoint(126, 91));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(126, 91));
  EXPECT_EQ(dialog.box().crop(), (PixelBox{140, 120, 200, 100}));

  Button(dialog, "ok")->click();
  const ImageCrop crop = dialog.crop();
  EXPECT_TRUE(crop.enabled);
  // The crop is reported in image pixels, not millimetres.
  EXPECT_EQ((PixelBox{crop.x, crop.y, crop.width, crop.height}), (PixelBox{140, 120, 200, 100}));
}

TEST_F(CropDialogTest, TypedMillimetresAreCheckedAndResetTakesTheWholeImage) {
  // The starting crop of {100, 50, 300, 200} pixels shows as 10, 5, 30, 20 mm. Typing 20 mm moves
  // the origin to pixel 200 and leaves the width alone.
  CropDialog dialog(image_.string(), {100, 50, 300, 200}, -1, {});
  Type(Field(dialog, "originX"), "20", true);
  EXPECT_EQ(FieldTexts(dialog), (std::vector<std::string>{"20.00", " 5.00", "30.00", "20.00"}));
  // Beyond the image: the old origin shows again.
  Type(Field(dialog, "originX"), "94", true);
  EXPECT_EQ(Field(dialog, "originX")->text().toStdString(), "20.00");
  Button(dialog, "reset")->click();
  EXPECT_EQ(FieldTexts(dialog), (std::vector<std::string>{" 0.00", " 0.00", "93.60", "69.60"}));

  // OK takes a field typed into but not yet left.
  Type(Field(dialog, "cropWidth"), "50", false);
  Button(dialog, "ok")->click();
  const ImageCrop crop = dialog.crop();
  EXPECT_TRUE(crop.enabled);
  EXPECT_EQ((PixelBox{crop.x, crop.y, crop.width, crop.height}), (PixelBox{0, 0, 500, kImageHeight}));
}

TEST_F(CropDialogTest, AHeldRightButtonReadsTheColourAndItsInks) {
  // Ink values are scaled against 255: 255 gives 100%, 128 gives 50% and 26 gives 10%, matching
  // the channel line below.
  calibration_fakes::MemoryCalibration calibration({"Black", "Cyan", "Magenta", "Yellow"});
  calibration.inkValues = {0, 255, 128, 26};
  // The callback returns a pointer to a local, so the calibration must outlive the dialog; here it
  // is declared first.
  CropDialog dialog(image_.string(), {200, 100, 400, 300}, -1, [&] { return &calibration; });
  dialog.show();
  ASSERT_TRUE(WaitForPreview(dialog));
  CropImageWindow* window = dialog.imageWindow();
  // Window pixel (16, 26) shows image pixel (20, 40).
  QTest::mousePress(window, Qt::RightButton, {}, QPoint(16, 26));
  const std::string rgb = "RGB: " + std::to_string(pxf_test::sampleAt(20, 40, 0, 8)) + " " +
                          std::to_string(pxf_test::sampleAt(20, 40, 1, 8)) + " " +
                          std::to_string(pxf_test::sampleAt(20, 40, 2, 8));
  EXPECT_EQ(window->readout(), (std::array<std::string, 2>{rgb, "CHANNELS: K=0%, C=100%, M=50%, Y=10%, "}));
  // The screenshot is taken while the button is still held, so the saved image shows the readout.
  const auto artefacts = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR);
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString((artefacts / "crop_dialog.png").string())));
  QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(16, 26));
  // Releasing the button empties both readout lines.
  EXPECT_EQ(window->readout(), (std::array<std::string, 2>{}));
}

TEST_F(CropDialogTest, TheImageObjectsDialogAnswersOkWithItsCropAndCancelWithNothing) {
  LayoutObject object;
  object.imagePath = image_.string();
  object.cropEnabled = true;
  object.cropX = 10;
  object.cropY = 20;
  object.cropWidth = 300;
  object.cropHeight = 400;
  // The answer is set up before the call because the dialog is answered from inside
  // RunImageCropDialog.
  widget_testing::AnswerNextModal([](QWidget* modal) { modal->findChild<QPushButton*>("ok")->click(); });
  // With OK pressed and nothing changed, the object's stored crop comes back exactly as it was.
  const std::optional<ImageCrop> crop = RunImageCropDialog(object, {}, nullptr);
  ASSERT_TRUE(crop.has_value());
  EXPECT_TRUE(crop->enabled);
  EXPECT_EQ((PixelBox{crop->x, crop->y, crop->width, crop->height}), (PixelBox{10, 20, 300, 400}));

  widget_testing::AnswerNextModal([](QWidget* modal) { modal->findChild<QPushButton*>("cancel")->click(); });
  // Cancel produces no crop at all, rather than a disabled one.
  EXPECT_FALSE(RunImageCropDialog(object, {}, nullptr).has_value());
}

TEST_F(CropDialogTest, ClosingWhileALargeImageLoadsIsClean) {
  // Deflate-compressed strips one row high make the load slow, so the dialog is destroyed while
  // the worker is still reading.
  const auto large = folder_.path() / "large.tif";
  pxf_test::writeTiff(large, {.width = 2400, .height = 2400, .compression = COMPRESSION_ADOBE_DEFLATE,
                              .rowsPerStrip = 1});
  // Three rounds give the destruction three chances to land at different points in the load.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto dialog = std::make_unique<CropDialog>(large.string(), PixelBox{}, -1, CurrentCalibration{});
    dialog->show();
    QApplication::processEvents();
    // The dialog is destroyed here, possibly before its loader finishes.
    dialog.reset();
    // A finished worker's message to the window that is gone is dropped.
    QApplication::processEvents();
  }
}

}  // namespace
