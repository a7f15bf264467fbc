// The page view with the 1000 objects a page may hold, all in sight in a 1600 x 1000
// window: a full repaint, and one step of a drag (the selected object moved by a few
// pixels through the view's own mouse handling, and the repaint that follows). The
// counter "frames" is the time over the 16.7 ms of one frame at 60 Hz: below 1 is smooth.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/page_view_fakes.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kColumns = 40, kRows = 25;
constexpr double kStepMm = 40, kObjectMm = 36;
constexpr int kPreviewPixels = 240;

std::shared_ptr<const PreviewBitmap> Preview(int seed) {
  auto preview = std::make_shared<PreviewBitmap>(kPreviewPixels, kPreviewPixels);
  for (int y = 0; y < preview->height; ++y) {
    for (int x = 0; x < preview->width; ++x) {
      std::uint8_t* pixel = preview->pixel(x, y);
      pixel[PreviewBitmap::kBlue] = static_cast<std::uint8_t>(x + seed);
      pixel[PreviewBitmap::kGreen] = static_cast<std::uint8_t>(y * 3);
      pixel[PreviewBitmap::kRed] = static_cast<std::uint8_t>((x ^ y) + seed);
      pixel[PreviewBitmap::kAlpha] = 255;
    }
  }
  return preview;
}

// Of every five objects three are loaded images, one a text and one a missing image's box.
std::unique_ptr<LayoutObject> MakeObject(int index) {
  auto object = std::make_unique<LayoutObject>();
  object->x = (index % kColumns) * kStepMm;
  object->y = (index / kColumns) * kStepMm;
  object->width = object->height = kObjectMm;
  switch (index % 5) {
    case 3:
      object->kind = ObjectKind::kText;
      object->CreateTextData();
      object->textData->text = "Label " + std::to_string(index);
      break;
    case 4:
      object->kind = ObjectKind::kMissingImage;
      object->imagePath = "/pictures/gone-" + std::to_string(index) + ".tif";
      break;
    default:
      object->kind = ObjectKind::kImage;
      object->imagePath = "/pictures/photo-" + std::to_string(index) + ".tif";
      object->preview = Preview(index);
      object->loaded = true;
      break;
  }
  return object;
}

class FullPage {
 public:
  FullPage() {
    page_.PageWidth = kColumns * kStepMm;
    page_.PageLength = kRows * kStepMm;
    for (int index = 0; index < kColumns * kRows; ++index) (void)page_.AddObject(MakeObject(index));
    frame_ = std::make_unique<PageFrameView>(page_, page_view_fakes::RecordingHooks(asked_));
    frame_->resize(1600, 1000);
    frame_->show();
    QApplication::processEvents();
  }

  PageFrameView& frame() { return *frame_; }
  PageView& view() { return *frame_->pageView(); }
  LayoutView& page() { return page_; }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget& target = *view().viewport();
    QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
  }

 private:
  LayoutView page_;
  std::vector<std::string> asked_;
  std::unique_ptr<PageFrameView> frame_;
};

// Seconds per iteration over seconds per frame.
void ReportFrames(benchmark::State& state) {
  state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FullRepaintOf1000Objects(benchmark::State& state) {
  FullPage page;
  QImage picture(page.frame().size(), QImage::Format_RGB32);
  for (auto _ : state) {
    page.frame().render(&picture);
    benchmark::DoNotOptimize(picture.constBits());
  }
  ReportFrames(state);
}

// The object in the middle of the page is pressed and then moved back and forth by four
// pixels; each step's repaint runs as the event loop delivers it.
void BM_DragStepAmong1000Objects(benchmark::State& state) {
  FullPage page;
  LayoutObject* object = page.page().Object(kColumns * kRows / 2 + kColumns / 2);
  const PixelRect window = object->WindowRect(page.page());
  const QPoint grip((window.left + window.right) / 2, (window.top + window.bottom) / 2);
  page.Mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  QApplication::processEvents();
  const double startX = object->x;
  page.Mouse(QEvent::MouseMove, grip + QPoint(4, 0), Qt::NoButton, Qt::LeftButton);
  QApplication::processEvents();
  // A drag that never moved its object would measure nothing but the event loop.
  if (object->x == startX) state.SkipWithError("the drag did not move the object");
  int step = 1;
  for (auto _ : state) {
    const QPoint to = grip + QPoint(step++ % 2 == 0 ? 4 : 0, 0);
    page.Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
  }
  page.Mouse(QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
  ReportFrames(state);
}

BENCHMARK(BM_FullRepaintOf1000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepAmong1000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives on main's stack: one left to the exit handlers ends after parts
// of Qt it still calls on, and the program crashes once every benchmark has run.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
