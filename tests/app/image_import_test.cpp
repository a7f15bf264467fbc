// The import of image files as page objects: generated TIFF, PNG and JPEG files (RGB,
// palette, multichannel, with resolution and ICC profile) become objects with their sizes,
// names, allowed options, layers and profile; new objects are fitted to the page and
// placed; the repeat limit, the full page and a path without folder; the file types of the
// Open image dialog and its memory in the settings.

#include "app/commands/image_import.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>
#include <vector>

#include "app/commands/open_image_command.h"
#include "app/startup/editions.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

// Uses the two-call pattern of lcms2. The first save, with a null buffer, only reports the size.
// The second fills a buffer of exactly that size, and the profile is closed once its bytes are
// copied out.
std::vector<std::uint8_t> SrgbProfileBytes() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

class ImageImportTest : public testing::Test {
 protected:
  // Each test starts from a page 1000 mm wide with no objects. Errors meant for the operator are
  // collected in errors. The driver's capabilities come from caps, which a test sets before it
  // imports.
  ImageImportTest() {
    page.PageWidth = 1000;
    page.SetClientSize(1000, 800);
    settings.calibrationAcceptsIcc = true;
    // Answers a capability query with just the requested bits that caps holds, so caps = 0 reports
    // none.
    settings.driverCaps = [this](int mask) { return caps & mask; };
    settings.showError = [this](std::string_view text) { errors.emplace_back(text); };
  }

  // Gives an absolute path inside the scratch folder; a bare name is refused by ImportImage, as
  // RefusedImportsLeaveThePageAsItWas checks.
  std::string file(const char* name) const { return folder.str() + "/" + name; }

  test_support::ScratchFolder folder;
  LayoutView page;
  ImageImportSettings settings;
  int caps = 0;
  std::vector<std::string> errors;
};

TEST_F(ImageImportTest, ImageFilesBecomeObjectsWithTheirSizeNamesOptionsLayersAndProfile) {
  const std::vector<std::uint8_t> srgb = SrgbProfileBytes();
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    int type;
    double widthMm, heightMm;
    int allowedOptions;
    std::vector<std::string> channels;
    std::vector<LayerUse> layers;
    bool profile;
  };
  const Case cases[] = {
      {"rgb.tif",
       [](const std::string& path) {
         pxf_test::TiffSpec spec;  // 7 x 5 at 127 pixels an inch: 5 a millimetre
         // 127 pixels an inch divided by 25.4 mm gives 5 a millimetre, so 7 x 5 pixels make the
         // expected 1.4 x 1.0 mm.
         spec.xResolution = spec.yResolution = 127;
         pxf_test::writeTiff(path, spec);
       },
       kPxfTypeRgb, 1.4, 1.0, 64, {}, {}, false},
      {"palette.png",
       [](const std::string& path) {
         pxf_test::PngSpec spec;  // 6 x 4 at 20 pixels a millimetre
         spec.colourType = 3;
         spec.bitDepth = 2;
         // Two bits a pixel address four entries, so this palette is exactly full.
         spec.palette = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
         // 20000 pixels a metre is 20 a millimetre: 6 / 20 = 0.3 mm and 4 / 20 = 0.2 mm.
         spec.pixelsPerMetre = 20000;
         pxf_test::writePng(path, spec);
       },
       kPxfTypeIndexed, 0.3, 0.2, 97, {}, {}, false},
      {"inks.tif",
       [](const std::string& path) {
         pxf_test::TiffSpec spec;  // 7 x 5 without resolution: 10 pixels a millimetre
         spec.photometric = PHOTOMETRIC_SEPARATED;
         spec.inkSet = INKSET_MULTIINK;
         // The length is given explicitly so the NULs between the ink names stay in the string
         // instead of ending it after the first name.
         spec.inkNames = std::string("@white under\0Base\0Red\0", 23);
         pxf_test::writeTiff(path, spec);
       },
       // The ground lies under the file's inks; the white layer is the file's first.
       kPxfTypeMultiChannel, 0.7, 0.5, 97, {"Ground", "@white under", "Base", "Red"}, {{1, 1}, {3, 0}}, false},
      {"profiled.jpg",
       [&srgb](const std::string& path) {
         pxf_test::JpegSpec spec;  // 32 x 24
         spec.icc = srgb;
         pxf_test::writeJpeg(path, spec);
       },
       kPxfTypeRgb, 3.2, 2.4, 64, {}, {}, true},
  };
  // Every case imports with the layer capability reported by the driver.
  caps = import_caps::kLayers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the page for each case lets the count of one and the selection refer to this import
    // alone.
    page.DeleteAllObjects();
    c.write(file(c.name));
    // The page's options are set again each time because the check below expects bands and codes
    // to remain only where allowedOptions is not 64.
    page.Options = object_options::kBands | object_options::kBandCodes | object_options::kRemarks;
    platform::Result<LayoutObject*> imported = ImportImage(file(c.name), nullptr, page, settings);
    ASSERT_TRUE(imported.ok()) << imported.error();
    // The object stays owned by the page; the reference is only read while the page holds it.
    const LayoutObject& object = **imported;
    EXPECT_EQ(page.ObjectCount(), 1);
    EXPECT_EQ(page.SelectedObject(), &object);
    EXPECT_EQ(object.kind, ObjectKind::kImage);
    EXPECT_EQ(object.imagePath, file(c.name));
    EXPECT_EQ(object.imageType, c.type);
    // The sizes come from divisions, so they are compared within 1e-9 mm rather than exactly.
    EXPECT_NEAR(object.width, c.widthMm, 1e-9);
    EXPECT_NEAR(object.height, c.heightMm, 1e-9);
    EXPECT_EQ(object.allowedOptions, c.allowedOptions);
    // Without palette and channels the colour bands and codes go off.
    EXPECT_EQ(object.options & (object_options::kBands | object_options::kBandCodes),
              c.allowedOptions == 64 ? 0 : object_options::kBands | object_options::kBandCodes);
    EXPECT_EQ(object.channelNames, c.channels);
    std::vector<LayerUse> layers;
    // Only uses whose first value is nonzero are compared, so the expected lists need not spell
    // out the empty slots.
    for (const LayerUse& use : object.layerUse)
      if (use[0] != 0) layers.push_back(use);
    EXPECT_EQ(layers, c.layers);
    EXPECT_EQ(!object.profileData.empty(), c.profile);
    if (c.profile) {
      EXPECT_EQ(object.profileData, srgb);
      EXPECT_FALSE(object.profileName.empty());
    }
    EXPECT_FALSE(object.reloadPending) << "the preview is asked for by the caller";
  }
}

TEST_F(ImageImportTest, LayersFollowTheFirstWordOfTheChannelNames) {
  struct Case {
    std::vector<const char*> names;  // channel 0 is never a layer
    std::vector<LayerUse> uses;
  };
  // Only the first word decides, so "@glossy extra" counts like "@glossy". A lone "@white" in
  // channel 0 gives no use at all.
  const Case cases[] = {
      {{"Base", "@white", "Red"}, {{1, 1}, {3, 0}}},
      {{"Base", "@white&colors", "Red"}, {{4, 1}}},
      {{"Base", "Red", "@glossy extra", "@colors&glossy"}, {{3, 0}, {2, 2}, {7, 3}}},
      {{"@white"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<PxfChannel> channels(c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) channels[i].name = c.names[i];
    EXPECT_EQ(LayerUsesOf(channels), c.uses) << c.names.size();
  }
  std::vector<PxfChannel> many(40);
  for (PxfChannel& channel : many) channel.name = "@white";
  // Forty layer channels are cut to the object's fixed number of uses rather than overflowing it.
  EXPECT_EQ(LayerUsesOf(many).size(), LayoutObject::kMaxLayerUses);
}

TEST_F(ImageImportTest, TheRepeatOfAnXStepIsCheckedInWholeMillimetres) {
  struct Case {
    double step, width, limit;
  };
  // Each expected limit is the least common multiple of step and width: 40 and 30 give 120, and
  // 4999 and 2 give 9998. A step or width below one whole millimetre gives 0.
  const Case cases[] = {{40, 30, 120}, {30, 30, 30}, {4999, 2, 9998}, {0.5, 30, 0}, {40, 0.9, 0}};
  for (const Case& c : cases) EXPECT_EQ(RepeatLimitMm(c.step, c.width), c.limit) << c.step << " " << c.width;
}

TEST_F(ImageImportTest, AWideImageRepeatsOverThePageBetweenItsBands) {
  pxf_test::TiffSpec spec;  // 1000 mm wide at 10 pixels a millimetre
  spec.width = 10000;
  spec.height = 2;
  // 254 pixels an inch is 10 a millimetre, so 10000 pixels make 1000 mm, as wide as or wider than
  // either page below.
  spec.xResolution = spec.yResolution = 254;
  spec.rowsPerStrip = 2;
  pxf_test::writeTiff(file("wide.tif"), spec);

  page.PageWidth = 900;
  platform::Result<LayoutObject*> plain = ImportImage(file("wide.tif"), nullptr, page, settings);
  ASSERT_TRUE(plain.ok()) << plain.error();
  // Without bands, the repeat is held to the 900 mm page.
  EXPECT_EQ((*plain)->repeatWidth, 900);

  page.DeleteAllObjects();
  page.PageWidth = 1000;
  page.Options = object_options::kPageBands;
  page.BandSizeLeft = page.BandSizeRight = 20;
  page.BandSpaceLeft = page.BandSpaceRight = 5;
  platform::Result<LayoutObject*> banded = ImportImage(file("wide.tif"), nullptr, page, settings);
  ASSERT_TRUE(banded.ok()) << banded.error();
  // With bands on both sides, 1000 - 2 × 20 - 2 × 5 leaves the 950 mm between them.
  EXPECT_EQ((*banded)->repeatWidth, 950);
}

TEST_F(ImageImportTest, RefusedImportsLeaveThePageAsItWas) {
  pxf_test::writeTiff(file("rgb.tif"), pxf_test::TiffSpec{});
  EXPECT_FALSE(ImportImage("rgb.tif", nullptr, page, settings).ok()) << "a path without folder";
  EXPECT_FALSE(ImportImage(file("missing.tif"), nullptr, page, settings).ok());
  pxf_test::writeBytes(file("text.tif"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_FALSE(ImportImage(file("text.tif"), nullptr, page, settings).ok());
  EXPECT_EQ(page.ObjectCount(), 0);

  // Filling the page to its limit shows that the next import, of a readable file, is refused by
  // the count alone.
  for (int i = 0; i < LayoutView::kMaxObjects; ++i) ASSERT_TRUE(page.AddObject(std::make_unique<LayoutObject>()).ok());
  EXPECT_FALSE(ImportImage(file("rgb.tif"), nullptr, page, settings).ok()) << "the 1001st object";
  EXPECT_EQ(page.ObjectCount(), LayoutView::kMaxObjects);
  // None of these refusals goes through showError; each is reported only in the returned result.
  EXPECT_TRUE(errors.empty());
}

TEST(OpenImageCommand, TheDialogOffersTheDesignFormatsOrTheEditionsFixedList) {
  const std::vector<PxfFormatInfo> formats = {{"TIFF", "*.tif|*.tiff"}, {"PNG", "*.png"}, {"JPEG", "*.jpg|*.jpeg"},
                                              {"Photoshop", "*.psd"}};
  // The standard edition keeps, in their given order, the formats from the list that it offers:
  // here all but PNG.
  EXPECT_EQ(ImageFileTypes(kEditionStandard, formats),
            (std::vector<ImageFileType>{{"TIFF", "*.tif|*.tiff"}, {"JPEG", "*.jpg|*.jpeg"}, {"Photoshop", "*.psd"}}));
  const std::vector<ImageFileType> fixed = {
      {"JPEG image format", "*.jpg"}, {"TIFF Image format", "*.tif|*.tiff"}, {"Photoshop image", "*.psd"}};
  // Other editions get the same fixed list whatever formats are passed, even none.
  EXPECT_EQ(ImageFileTypes(kEditionWz, formats), fixed);
  EXPECT_EQ(ImageFileTypes(kEditionHvn, {}), fixed);
  // Only the first ten formats are looked at.
  std::vector<PxfFormatInfo> eleven(10, {"Raw", "*.raw"});
  eleven.push_back({"TIFF", "*.tif"});
  // The TIFF entry is the eleventh, so it is never looked at and nothing is offered.
  EXPECT_TRUE(ImageFileTypes(kEditionStandard, eleven).empty());
}

TEST(OpenImageCommand, TheDialogsStateAndFolderComeBackFromTheSettings) {
  // The store is a real one, so both keys are deleted first to read the defaults; a key that is
  // already missing is no error for this test.
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  (void)store.deleteValue(kImageDialogKey, "OpenDlg");
  (void)store.deleteValue(kImageDialogKey, "ImageDir");
  ImageDialogMemory memory = ReadImageDialogMemory(store);
  // With nothing stored, the state reads as all zero bytes and the folder as empty.
  EXPECT_EQ(memory.state, (std::array<std::uint8_t, kOpenDialogStateLength>{}));
  EXPECT_EQ(memory.folder, "");

  memory.state[0] = 2;
  memory.state[43] = 7;
  // 499 bytes, then a two-byte character that would cross the 500-byte limit.
  memory.folder = "/" + std::string(498, 'x') + "\xC3\xA9/";
  ASSERT_TRUE(WriteImageDialogMemory(store, memory).ok());
  const ImageDialogMemory again = ReadImageDialogMemory(store);
  EXPECT_EQ(again.state, memory.state);
  // The kept folder is the first 499 bytes. The cut falls before the two-byte character instead of
  // inside it, which also drops the closing '/'.
  EXPECT_EQ(again.folder, memory.folder.substr(0, 499));
}

}  // namespace
