// The properties form offscreen over a page with one selected image: each edition's
// arrangement (a screenshot of each is kept as a test artefact), the least size at which it
// shows whole, Enter applying what was typed even where APPLY is hidden, the sliders, a list
// choice, and the queue poll.

#include "app/properties/object_properties_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/startup/editions.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/application_font.h"
#include "tests/app/qt_test_application.h"
#include "tests/layout/object_form_fakes.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

using test_support::kDeadlineMs;

// The host reports one white channel, two rendering and two overlay names, and intent 1, which the
// form shows as "Relative colorimetric".
class PropertiesFormWidgetTest : public testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    page.PageWidth = 1000;
    page.PageLength = 2000;
    // The page is longer than its client area, so the view can scroll.
    page.SetClientSize(1000, 500);
    host.calibrationValues.whiteChannels = 1;
    host.calibrationValues.renderingNames = {"Paint", "ICC"};
    host.calibrationValues.overlayNames = {"RGB", "Spectrum"};
    host.calibrationValues.renderingChoice = true;
    host.calibrationValues.hasIntent = true;
    host.calibrationValues.intent = 1;
    auto image = std::make_unique<LayoutObject>();
    image->x = image->y = 10;
    // The window equals the image's size, so a width typed as a percentage is taken of 100 mm and
    // the height follows in proportion.
    image->width = image->imageWidthMm = 100;
    image->height = image->imageHeightMm = 50;
    image->imagePath = "/designs/paisley.tif";
    image->channelNames = {"Red", "Blue"};
    image->colorwayNames = {"Autumn", "Winter"};
    image->CreateImageWindow(page);
    // Marked loaded, so the form treats the image as available.
    image->loaded = true;
    object = *page.AddObject(std::move(image));
    // The object is selected before any form is made, so each form opens on it.
    page.SelectObject(object, false);
  }

  std::unique_ptr<ObjectPropertiesForm> make(int edition) {
    FormQueuePollTargets poll;
    // Every read is counted and gives the same head of the queue, whose text the form passes to
    // showProgress.
    poll.readQueue = [this] {
      ++reads;
      return QueueHeadStatus{1, "Printing", 30};
    };
    poll.showProgress = [this](const std::optional<std::string>& text, int) { shown = text.value_or(""); };
    poll.startSerialTrigger = [] {};
    poll.stopSerialTrigger = [this] { ++stops; };
    FormFileLists files;
    files.rasters = {{"/docs/(Corvane)/Rasters", "fine.efx"}};
    files.curves = {{"/data/Curves/Layers", "soft.crv"}};
    auto form = std::make_unique<ObjectPropertiesForm>(page, host, edition, files, std::move(poll));
    // Fills the fields from the object, as the view does when the selection changes.
    form->UpdateForm(object);
    return form;
  }

  LayoutView page;
  object_form_fakes::FakeFormHost host;
  LayoutObject* object = nullptr;
  int reads = 0, stops = 0;
  std::string shown;
};

TEST_F(PropertiesFormWidgetTest, EachEditionArrangesTheSameForm) {
  struct Case {
    int edition;
    // inRow marks the editions whose form lies under the page in a wide row; the others stand
    // beside it in a tall column, hence the two sizes.
    bool inRow, apply, repeat, screening, mask;
    int whiteModes;
  };
  const Case cases[] = {
      {kEditionStandard, false, false, true, true, true, 6}, {kEditionWz, true, true, false, false, false, 6},
      {kEditionRb, false, true, true, false, true, 4},       {kEditionPj, false, true, true, true, false, 4},
      {kEditionGn, false, true, false, false, true, 4},      {kEditionHvn, true, true, false, false, false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    std::unique_ptr<ObjectPropertiesForm> form = make(c.edition);
    form->resize(c.inRow ? QSize(1500, 150) : QSize(260, 1000));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // isVisibleTo judges each widget against the form alone, so one scrolled out of sight still
    // counts as shown.
    EXPECT_EQ(form->applyButton()->isVisibleTo(form.get()), c.apply);
    EXPECT_EQ(form->field(FormText::kRepeatWidth)->isVisibleTo(form.get()), c.repeat);
    EXPECT_EQ(form->list(FormChoice::kRaster)->isVisibleTo(form.get()), c.screening);
    EXPECT_EQ(form->list(FormChoice::kClipMask)->isVisibleTo(form.get()), c.mask);
    // The white-ink list has 6 or 4 modes depending on the edition.
    EXPECT_EQ(form->list(FormChoice::kWhiteInk)->count(), c.whiteModes);
    // Under the page the lists stand in a column beside the object's size; beside the page
    // they follow it down the one column.
    const QPoint list = form->list(FormChoice::kColorway)->mapTo(form.get(), QPoint());
    const QPoint size = form->field(FormText::kWidth)->mapTo(form.get(), QPoint());
    // In a row the lists stand right of the size fields; in a column they come below them.
    EXPECT_EQ(list.y() > size.y(), !c.inRow);
    EXPECT_EQ(list.x() > size.x(), c.inRow);
    // Positions show with two decimals, and the name is the last part of the image's path.
    EXPECT_EQ(form->field(FormText::kX)->text().toStdString(), "10.00");
    EXPECT_EQ(form->field(FormText::kName)->text().toStdString(), "paisley.tif");
    EXPECT_EQ(form->list(FormChoice::kColorway)->currentText().toStdString(), "Autumn");
    EXPECT_EQ(form->findChild<QLabel*>("renderingIntent")->text().toStdString(), "Relative colorimetric");

    const fs::path shot = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / ("properties-form-edition-" + std::to_string(c.edition) + ".png");
    EXPECT_TRUE(form->grab().save(QString::fromStdString(shot.string()))) << shot;
  }
}

// The main window opens the form's pane at the form's whole size: there it needs no scroll
// bar, and a pixel narrower or lower it scrolls that way.
TEST_F(PropertiesFormWidgetTest, TheWholeSizeIsTheLeastThatNeedsNoScrollBar) {
  // Each desktop font is made the application's font while useFont lives, since the whole size
  // depends on the font.
  for (const QFont& font : qt_test::DesktopFonts()) {
    const qt_test::ApplicationFont useFont(font);
    for (const int edition : {kEditionStandard, kEditionWz, kEditionRb, kEditionPj, kEditionGn}) {
      SCOPED_TRACE("edition " + std::to_string(edition) + " in " + font.toString().toStdString());
      std::unique_ptr<ObjectPropertiesForm> form = make(edition);
      // Read before the form is shown, as the main window reads it to size the pane.
      const QSize whole = form->wholeSize();
      form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
      const QScrollArea& scroll = *form->findChild<QScrollArea*>();
      const auto showAt = [&](QSize size) {
        form->resize(size);
        // Processing events lets the layout and the scroll bars follow the new size before they
        // are checked.
        QApplication::processEvents();
      };
      showAt(whole);
      EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible());
      EXPECT_FALSE(scroll.verticalScrollBar()->isVisible());
      showAt(whole - QSize(1, 0));
      EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible()) << "a pixel narrower";
      showAt(whole - QSize(0, 1));
      EXPECT_TRUE(scroll.verticalScrollBar()->isVisible()) << "a pixel lower";
    }
  }
}

TEST_F(PropertiesFormWidgetTest, EnterAppliesWhatWasTyped) {
  // Edition 0 hides APPLY: Enter in a field still applies.
  std::unique_ptr<ObjectPropertiesForm> form = make(kEditionStandard);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QLineEdit* x = form->field(FormText::kX);
  // X is typed but not confirmed; the Enter in the width field must apply it as well.
  x->selectAll();
  QTest::keyClicks(x, "25");
  QLineEdit* width = form->field(FormText::kWidth);
  width->selectAll();
  QTest::keyClicks(width, "50%");
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(object->x, 25);
  EXPECT_DOUBLE_EQ(object->y, 10);
  EXPECT_DOUBLE_EQ(object->width, 50);
  // 50% of the 100 mm image gives 50 mm, and the height keeps its proportion: 50 becomes 25.
  EXPECT_DOUBLE_EQ(object->height, 25);
  EXPECT_EQ(width->text().toStdString(), "50.00");
  // No change is left pending after Enter applied everything typed.
  EXPECT_EQ(form->logic().changeFlags(), 0u);
}

TEST_F(PropertiesFormWidgetTest, SlidersShowTheValueAndRebuildThePreviewOnRelease) {
  object->colorwayNames.clear();  // sliders are for images without colourways
  std::unique_ptr<ObjectPropertiesForm> form = make(kEditionStandard);
  QSlider* gamma = form->slider(FormTone::kGamma);
  ASSERT_TRUE(gamma->isEnabled());
  // The form's first showing reloaded the previews for the page's white-ink mode.
  object->reloadPending = false;
  host.wakes = 0;
  // While the slider is held the label and the object follow each value, but the preview is
  // rebuilt only on release.
  gamma->setSliderDown(true);
  gamma->setValue(5);
  EXPECT_EQ(form->findChild<QLabel*>("gammaValue")->text().toStdString(), "2.00");
  EXPECT_EQ(object->gamma, 5);
  EXPECT_FALSE(object->reloadPending);
  gamma->setSliderDown(false);
  EXPECT_TRUE(object->reloadPending);
  EXPECT_EQ(host.wakes, 1);
  // The slider's end keeps gamma at 19.
  gamma->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(object->gamma, 19);
  EXPECT_EQ(gamma->value(), 19);
}

TEST_F(PropertiesFormWidgetTest, ListChoicesSetTheObject) {
  std::unique_ptr<ObjectPropertiesForm> form = make(kEditionStandard);
  QComboBox* colorway = form->list(FormChoice::kColorway);
  // Emitted directly as a user's choice would be; changing the index alone would not emit it.
  emit colorway->activated(1);
  EXPECT_EQ(object->colorway, 1);
  EXPECT_TRUE(object->reloadPending);
  QComboBox* clipMask = form->list(FormChoice::kClipMask);
  ASSERT_TRUE(clipMask->isEnabled());
  emit clipMask->activated(2);
  EXPECT_EQ(object->clipMask, 2);
  EXPECT_EQ(clipMask->currentIndex(), 2);
  // A colourway command elsewhere selects the entry without choosing it again.
  form->SelectColorway(0);
  EXPECT_EQ(colorway->currentIndex(), 0);
  EXPECT_EQ(object->colorway, 1);
}

TEST_F(PropertiesFormWidgetTest, PollsTheQueueOnceASecond) {
  std::unique_ptr<ObjectPropertiesForm> form = make(kEditionStandard);
  // The form reads the queue once on construction, shows its text, and stops the serial trigger.
  EXPECT_EQ(reads, 1);  // once when made
  EXPECT_EQ(shown, "Printing");
  EXPECT_EQ(stops, 1);
  // qWaitFor keeps the event loop running so the form's timer can read again within the deadline.
  EXPECT_TRUE(QTest::qWaitFor([this] { return reads >= 2; }, kDeadlineMs));
  EXPECT_GE(stops, 2);
}

}  // namespace
