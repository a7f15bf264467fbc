/*
 * Builds fixed layout pages and a matching write context for layout tests, and lists them as named
 * scenes. demoContext fills a calibration and a driver, including a raw settings buffer and a
 * fixed clock. Each page builder sets view fields first, then passes objects through add, which
 * hands ownership to the view and updates each object's geometry against those fields. scenes()
 * pairs each builder with a context factory under a file name, and it builds that list only once,
 * on its first call.
 */
#include "tests/layout/layout_scenes.h"

#include "platform/byte_order.h"

namespace layout_scenes {

using namespace object_options;

// Returns a new context on each call, so a scene can change its copy without touching the others.
LayoutWriteContext demoContext() {
  LayoutWriteContext context;
  context.dataFolder = "/srv/tessaro/data";
  context.calibration.name = "Demo Cal";
  context.calibration.extraBlack = 1;
  context.calibration.extraBlackParams = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  context.calibration.inkLimit = 280;
  context.calibration.renderingIntent = 1;
  context.calibration.transparentInk = TransparentInkSetting{40.4f, 4, 128};
  // Halves each channel by integer division, so (255, 101, 0) becomes (127, 50, 0).
  context.calibration.proofColour = [](int r, int g, int b) { return std::array<int, 3>{r / 2, g / 2, b / 2}; };
  context.driver.modelName = "Tundra 1600";
  context.driver.capabilities = 2 | driver_caps::kPreRip | driver_caps::kJobLength;
  // The settings buffer is 158 zero bytes, and only the bytes at offsets 42 and 52 to 55 are set.
  context.driver.settings.assign(158, 0);
  context.driver.settings[42] = 3;
  // Written little-endian whatever the host order: 720 is 0x02D0, so byte 52 gets 0xD0 and byte 53
  // gets 0x02.
  platform::storeLE<std::int16_t>(context.driver.settings, 52, 720);
  platform::storeLE<std::int16_t>(context.driver.settings, 54, 1440);
  context.driver.printingMode = "8 pass";
  // The clock is a lambda that returns the same fixed std::tm fields on every call instead of
  // reading the system time; tm_mon counts from 0.
  context.localTime = [] {
    std::tm time{};
    time.tm_year = 119;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    time.tm_wday = 3;
    return time;
  };
  return context;
}

// Copies the width and height into the image size fields too, and sets pixelsPerMm to 10; callers
// may override it, as objectsPage does with 11.811.
std::unique_ptr<LayoutObject> image(std::string path, double x, double y, double width, double height) {
  auto object = std::make_unique<LayoutObject>();
  object->kind = ObjectKind::kImage;
  object->imagePath = std::move(path);
  object->x = x;
  object->y = y;
  object->width = object->imageWidthMm = width;
  object->height = object->imageHeightMm = height;
  object->pixelsPerMm = 10;
  return object;
}

// The first field is always 0; only the spec and the label vary.
BandColour band(std::string spec, std::string label) { return {0, std::move(spec), std::move(label)}; }

// The view takes the object, and its geometry is updated only after it is stored, so it sees view
// fields set before the call. The returned reference stays owned by the view.
LayoutObject& add(LayoutView& view, std::unique_ptr<LayoutObject> object) {
  LayoutObject* added = view.AddObject(std::move(object)).value();
  added->UpdateGeometry(view);
  return *added;
}

namespace {

// Marks the record present, so each patch built here counts as filled.
ColorPatchRecord patch(std::uint8_t kind, std::string_view name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ColorPatchRecord record;
  record.setDisplayColour(r, g, b);
  record.setKind(kind);
  record.setPresent(true);
  record.setName(name);
  return record;
}

// Every kind of object on one page, with the head options a print job carries.
LayoutView objectsPage() {
  LayoutView view;
  view.PageWidth = 1600;
  view.BottomSpace = 25;
  view.WhiteManagement = 2;
  view.StretchX = 0.5;
  (void)view.SetProofingProfile("Proof.icc");
  view.Options = kPageBands;
  view.Ruler = 1;
  view.BandSizeLeft = 20;
  view.BandSpaceLeft = 5;

  // The path holds a comma and a space.
  auto tile = image("/images/in, out/tile.tif", 10, 1500, 100, 50);
  tile->colorwayNames = {"Base", "#Night"};
  tile->colorway = 1;
  tile->channelNames = {"Cyan", "@white"};
  tile->repeatWidth = 300;
  tile->repeatHeight = 500;
  tile->stepX = 25;
  tile->gamma = 5;
  tile->contrast = 3;
  tile->brightness = -2;
  tile->rotation = 90;
  tile->options = kBands | kBandTop | kBandCodes | kRemarks | kRemarksBelow;
  tile->rendering = 2;
  tile->overlay = 1;
  tile->raster = "/srv/tessaro/data/Raster/fine.rst";
  tile->useEmbeddedProfile = 1;
  tile->clipMask = 2;
  tile->layer = 1;
  tile->cropX = 10;
  tile->cropY = 20;
  tile->cropWidth = 300;
  tile->cropHeight = 400;
  tile->cropEnabled = true;
  tile->erosion = 3;
  // Mixes RGB, SPOT and LAB specs with one spec that has none of those prefixes.
  tile->bandColors = {band("RGB,255,0,0", "Red"), band("SPOT,0,255,0,0,", "W87G7,0 255 0"),
                      band("LAB,50.000000,10.000000,-20.000000", "50.00 10.00 -20.00"), band("bad spec", "x")};
  tile->remarks = "#05#$n $v $C\r\nprinted $d.$m.$y $t, $p$M\r\n\r\n$R $D $T $e $s $r $c $o $x$";
  tile->imageRepeatWidthMm = 300;
  tile->imageRepeatHeightMm = 500;
  tile->pixelsPerMm = 11.811;
  add(view, std::move(tile));

  auto missing = std::make_unique<LayoutObject>();
  missing->imagePath = "/images/lost.tif";
  missing->kind = ObjectKind::kMissingImage;
  add(view, std::move(missing));

  auto atlas = std::make_unique<LayoutObject>();
  atlas->x = 400;
  atlas->y = 10;
  atlas->width = 120;
  atlas->height = 86;
  atlas->labelSize = 2;
  (void)atlas->CreateAtlasWindow("S12", 4, ObjectKind::kAtlasPage, view);
  atlas->atlasPage->codeFormat = 4;
  atlas->atlasPage->secondCodeFormat = 1;
  add(view, std::move(atlas));

  auto chart = std::make_unique<LayoutObject>();
  chart->kind = ObjectKind::kChartPage;
  chart->imagePath = "/charts/Spot chart.xcd";
  chart->x = 600;
  chart->y = 10;
  chart->width = 90;
  chart->height = 60;
  chart->chartGap = 2;
  chart->chartPage = 1;
  chart->chartLabelsInside = 0;
  chart->chartColumns = 3;
  chart->chartRows = 2;
  chart->chartTransposed = 1;
  ColorPatchRecord rgbValues = patch(1, "", 200, 100, 50);
  // Sets the int values of words 0, 1 and 2 to 210, 110 and 10.
  for (std::size_t word = 0; word < 3; ++word) rgbValues.setIntValue(word, 210 - 100 * static_cast<int>(word));
  ColorPatchRecord lab = patch(2, "Skin, light", 230, 190, 170);
  lab.setFloatValue(0, 80.5f);
  lab.setFloatValue(1, 10.25f);
  lab.setFloatValue(2, 15.75f);
  ColorPatchRecord number = patch(3, "", 9, 8, 7);
  number.setIntValue(0, 4711);
  ColorPatchRecord spectrum = patch(4, "", 90, 80, 70);
  ColorPatchRecord inks = patch(5, "Cyan 2", 0, 160, 220);
  // Ink values are channel times 20, from 0 up to 220 for channel 11, which fits in a byte.
  for (std::size_t channel = 0; channel < 12; ++channel) inks.setInkValue(channel, static_cast<std::uint8_t>(channel * 20));
  // Six patches in kind order 0 to 5. The spectrum patch carries only its display colour.
  chart->chartPatches = {patch(0, "Paper", 250, 250, 245), rgbValues, lab, number, spectrum, inks};
  add(view, std::move(chart));

  auto text = std::make_unique<LayoutObject>();
  text->kind = ObjectKind::kText;
  text->x = 800;
  text->y = 20;
  // textData exists only after this call, so it must come before Set.
  text->CreateTextData();
  text->textData->Set("Hello, world", 12, 90, "CENTER", 0, nullptr);
  add(view, std::move(text));
  return view;
}

// Colour bands on each side, remarks above, below and without a place.
LayoutView bandsPage() {
  LayoutView view;
  view.PageWidth = 2000;

  auto left = image("/images/left.tif", 10, 10, 100, 60);
  // Together with the next three objects, this puts bands on each of the left, right, bottom and
  // top sides.
  left->options = kBands | kBandLeft | kRemarks | kRemarksAbove;
  left->bandLayerNumbers = 1;
  left->bandColors = {band("RGB,10,20,30", "Navy"), band("SPOT,255,0,", "Cyan")};
  left->remarks = "#04#Left band\r\nsecond, line";
  add(view, std::move(left));

  auto right = image("/images/right.tif", 200, 10, 80, 100);
  right->options = kBands | kBandRight;
  right->bandRepeat = 1;
  right->bandColors = {band("RGB,1,2,3", "A"), band("RGB,4,5,6", "B")};
  add(view, std::move(right));

  auto bottom = image("/images/bottom.tif", 400, 10, 100, 50);
  bottom->options = kBands | kBandBottom | kBandCodes | kRemarks | kRemarksBelow;
  bottom->bandRepeat = 1;
  // Five band colours with bandRepeat set. The first label carries a comma-separated suffix, as
  // the LAB label in objectsPage does.
  bottom->bandColors = {band("RGB,1,1,1", "one,1 1 1"), band("RGB,2,2,2", "two"), band("RGB,3,3,3", "three"),
                        band("RGB,4,4,4", "four"), band("RGB,5,5,5", "five")};
  bottom->remarks = "#06#$n below";
  add(view, std::move(bottom));

  auto top = image("/images/top.tif", 600, 300, 120, 40);
  top->options = kBands | kBandTop | kBandCodes | kRemarks | kRemarksAbove;
  top->bandColors = {band("CHANNEL,0,128,", "Mix,0 128")};
  top->remarks = "#03#above one\r\nabove two";
  add(view, std::move(top));

  auto plain = image("/images/plain.tif", 800, 10, 50, 50);
  // Has remarks but neither a band nor a remarks position flag.
  plain->options = kRemarks;
  plain->remarks = "no height, no place";
  add(view, std::move(plain));
  return view;
}

// A white-layer job of an engraving calibration, with values a layout file brought.
LayoutView layerJobPage() {
  LayoutView view;
  view.PageWidth = 1000;
  // The view itself carries job type, engraving mode and extra-black values that override the
  // context calibration.
  view.JobType = 3;
  view.EngravingMode = true;
  view.ExtraBlackOverride = true;
  view.ExtraBlack = 2;
  view.ExtraBlackParams = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  view.InkLimit = 150;
  view.StretchY = -0.25;

  // Windows-style path with backslashes; the second object uses a path that starts with a double
  // slash.
  auto white = image("C:\\Jobs\\Layer\\white.tif", 5, 5, 200, 100);
  white->repeatHeight = 400;
  white->gamma = -20;
  white->options = kBands | kBandTop | kRemarks | kRemarksBelow;
  white->bandColors = {band("RGB,1,2,3", "x")};
  white->remarks = "suppressed";
  // Only the first layerUse entry is set.
  white->layerUse[0] = {1, 3};
  add(view, std::move(white));

  auto second = image("//server/share/jobs/glossy.tif", 300, 5, 50, 50);
  // The curve path points inside the context's dataFolder.
  second->curve = "/srv/tessaro/data/Curves/soft.crv";
  add(view, std::move(second));
  return view;
}

// Index, square and saturation pages, and a saturation object without a saturation code.
LayoutView atlasPage() {
  LayoutView view;
  view.PageWidth = 1600;

  auto index = std::make_unique<LayoutObject>();
  index->x = 10;
  index->y = 10;
  index->width = 159;
  index->height = 166;
  index->rendering = 2;
  (void)index->CreateAtlasWindow("I2", 16, ObjectKind::kAtlasPage, view);
  index->atlasPage->codeFormat = 2;
  add(view, std::move(index));

  auto square = std::make_unique<LayoutObject>();
  square->x = 200;
  square->y = 10;
  square->width = 81;
  square->height = 87;
  (void)square->CreateAtlasWindow("Q30/080", 4, ObjectKind::kSquarePage, view);
  square->atlasPage->codeFormat = 5;
  square->atlasPage->secondCodeFormat = 3;
  add(view, std::move(square));

  auto saturation = std::make_unique<LayoutObject>();
  saturation->x = 300;
  saturation->y = 10;
  saturation->width = 109;
  saturation->height = 116;
  saturation->rendering = 1;
  (void)saturation->CreateAtlasWindow("X3", 11, ObjectKind::kSaturationPage, view);
  saturation->atlasPage->codeFormat = 5;
  saturation->atlasPage->secondCodeFormat = 5;
  add(view, std::move(saturation));

  auto other = std::make_unique<LayoutObject>();
  other->x = 450;
  other->y = 10;
  other->width = 100;
  other->height = 100;
  (void)other->CreateAtlasWindow("S5", 11, ObjectKind::kSaturationPage, view);
  add(view, std::move(other));
  return view;
}

}  // namespace

const std::vector<Scene>& scenes() {
  // A function-local static, so the list is built on the first call and the returned reference
  // stays valid for every later call.
  static const std::vector<Scene> all = {
      {"objects.ldf", nullptr, true, objectsPage, demoContext},
      {"bands_remarks.ldf", nullptr, true, bandsPage, demoContext},
      {"layer_job.ldf", "Layer job 3", false, layerJobPage, [] {
         // Starts from demoContext, then sets the capabilities to 2 alone, which clears the
         // kPreRip and kJobLength flags for this scene.
         LayoutWriteContext context = demoContext();
         context.driver.capabilities = 2;
         return context;
       }},
      {"atlas_pages.ldf", nullptr, true, atlasPage, demoContext},
  };
  return all;
}

}  // namespace layout_scenes
