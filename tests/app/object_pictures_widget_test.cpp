// The pictures the page view keeps of its texts and missing images, offscreen: after an
// edit, a resize or a zoom the view shows what a view that never painted the page shows;
// and the kept pictures stay within their memory budget, those used longest ago going
// first.

#include "app/page_view/object_picture_cache.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/page_view_fakes.h"
#include "tests/app/qt_test_application.h"

namespace {

// A page with a text and a missing image side by side, shown in a frame.
struct TextAndMissingImage {
  TextAndMissingImage() {
    qt_test::EnsureApplication();
    page.PageWidth = 400;
    page.PageLength = 300;
    auto label = std::make_unique<LayoutObject>();
    label->kind = ObjectKind::kText;
    label->x = label->y = 20;
    label->width = 150;
    label->height = 40;
    label->CreateTextData();
    label->textData->text = "Before";
    label->textData->size = 12;
    text = page.AddObject(std::move(label)).value();
    auto gone = std::make_unique<LayoutObject>();
    gone->kind = ObjectKind::kMissingImage;
    gone->imagePath = "/pictures/old.tif";
    gone->x = 200;
    gone->y = 20;
    gone->width = 150;
    gone->height = 60;
    missing = page.AddObject(std::move(gone)).value();
    frame = Show();
  }

  std::unique_ptr<PageFrameView> Show() {
    auto shown = std::make_unique<PageFrameView>(page, page_view_fakes::RecordingHooks(asked));
    shown->resize(600, 400);
    shown->show();
    QApplication::processEvents();
    return shown;
  }

  static QImage Page(PageFrameView& shown) { return shown.pageView()->viewport()->grab().toImage(); }

  LayoutView page;
  LayoutObject* text = nullptr;
  LayoutObject* missing = nullptr;
  std::vector<std::string> asked;
  std::unique_ptr<PageFrameView> frame;
};

TEST(ObjectPictures, AnEditedResizedOrZoomedObjectShowsAsAFreshViewPaintsIt) {
  struct Case {
    const char* change;
    std::function<void(TextAndMissingImage&)> apply;
  };
  const Case cases[] = {
      {"text", [](TextAndMissingImage& f) { f.text->textData->text = "After"; }},
      {"font", [](TextAndMissingImage& f) { f.text->textData->font = "Liberation Mono"; }},
      {"size", [](TextAndMissingImage& f) { f.text->textData->size = 20; }},
      {"colour", [](TextAndMissingImage& f) { f.text->textData->colour = 0xFF0000; }},
      {"angle", [](TextAndMissingImage& f) { f.text->textData->angle = 350; }},
      {"text window", [](TextAndMissingImage& f) { f.text->width = 15; }},
      {"missing path", [](TextAndMissingImage& f) { f.missing->imagePath = "/pictures/new.tif"; }},
      {"missing window", [](TextAndMissingImage& f) { f.missing->height = 30; }},
      {"zoom", [](TextAndMissingImage& f) { f.frame->pageView()->zoomAt(2, QPoint(0, 0)); }},
  };
  for (const Case& c : cases) {
    TextAndMissingImage fixture;
    const QImage before = TextAndMissingImage::Page(*fixture.frame);
    c.apply(fixture);
    fixture.frame->refresh();
    QApplication::processEvents();
    const QImage after = TextAndMissingImage::Page(*fixture.frame);
    EXPECT_TRUE(after != before) << c.change << ": the change does not show";
    std::unique_ptr<PageFrameView> fresh = fixture.Show();
    EXPECT_TRUE(after == TextAndMissingImage::Page(*fresh)) << c.change;
  }
}

TEST(ObjectPictures, KeptPicturesStayWithinTheBudgetDroppingThoseUsedLongestAgo) {
  qt_test::EnsureApplication();
  constexpr QSize kLargest(512, 512);
  static_assert(kLargest.width() * kLargest.height() <= ObjectPictureCache::kMaxPicturePixels);
  const std::size_t pictureBytes = std::size_t{512} * 512 * 4;
  const std::size_t count = ObjectPictureCache::kBudgetBytes / pictureBytes + 8;
  std::vector<LayoutObject> objects(count);
  PictureLook look;
  look.kind = ObjectKind::kText;
  look.size = kLargest;
  look.text = "kept";

  ObjectPictureCache pictures;
  for (std::size_t index = 0; index < count; ++index) {
    QImage picture(kLargest, QImage::Format_RGB32);
    picture.fill(static_cast<uint>(index));
    pictures.keep(objects[index], look, std::move(picture));
    // The first picture is shown on every paint, so it is never the one used longest ago.
    ASSERT_NE(pictures.find(objects[0], look), nullptr) << index;
    ASSERT_LE(pictures.bytes(), ObjectPictureCache::kBudgetBytes) << index;
  }
  EXPECT_EQ(pictures.bytes(), pictures.size() * pictureBytes);
  EXPECT_EQ(pictures.find(objects[1], look), nullptr);
  const QImage* newest = pictures.find(objects[count - 1], look);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->pixel(0, 0), 0xFF000000u | static_cast<uint>(count - 1));
  // A picture shows only the look it was painted with.
  PictureLook edited = look;
  edited.text = "edited";
  EXPECT_EQ(pictures.find(objects[count - 1], edited), nullptr);
}

}  // namespace
