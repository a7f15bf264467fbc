// A job with a calibration of an older version through the real print path: `Tessaro
// -add` queues a layout of RGB colour pages and an RGB image on a legacy calibration,
// `printsrv` prints it through tundra_driver.drv into a file port, and the dots decoded
// from the file are the page's colours separated and halftoned here with the
// calibration's own separation data.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "calibration/conversion/screening_matrices.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_file_syntax.h"
#include "platform/pxf/pxf.h"
#include "platform/settings_store.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/legacy_folder.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace legacy_calibration_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Mimaki JV5-160.4C";
constexpr const char* kCalibration = "E2E Legacy";
constexpr const char* kPortsKey = "SOFTWARE\\QVR\\Tessaro II\\Ports";
constexpr int kInkCount = 4;
// The printer's colour code of head positions 0..3 with four channels; the default head
// order prints channel n at position n.
constexpr std::uint8_t kChannelCodes[kInkCount] = {0x00, 0x01, 0x02, 0x04};
constexpr double kDpi = 720;
constexpr int kPageMm = 20;
constexpr int kBandMm = 4;
// Bands of RGB colours across the page: five colour pages, then the stripes of an RGB
// image of the page's width. The colours pair inks, and one is a grey, one a shadow and
// one light; none is white, so every line of the page is sent.
constexpr int kPageBands = 5;
constexpr int kImageBands = 3;
constexpr int kBands[kPageBands + kImageBands][3] = {{200, 40, 40},  {30, 160, 220}, {128, 128, 128}, {20, 24, 20},
                                                     {250, 240, 120}, {60, 200, 90},  {240, 120, 200}, {90, 60, 30}};
constexpr int kBandCount = kPageBands + kImageBands;
// The image: each band 10 pixel rows, placed over kBandMm of the page.
constexpr int kImageWidth = 40, kImageRowsPerBand = 10;

void WriteStripedImage(const fs::path& path) {
  std::string whyNot;
  PxfHandle image = PXF_Open(path.string(), "w,tif", &whyNot);
  ASSERT_NE(image, nullptr) << whyNot;
  PXF_SetImageType(image, kPxfTypeRgba);
  PXF_GetInfo(image).width = kImageWidth;
  PXF_GetInfo(image).height = kImageBands * kImageRowsPerBand;
  ASSERT_EQ(PXF_WriteInfo(image), 0);
  std::vector<std::uint8_t> row(kImageWidth * 4);
  for (int y = 0; y < kImageBands * kImageRowsPerBand; ++y) {
    const int* rgb = kBands[kPageBands + y / kImageRowsPerBand];
    for (int x = 0; x < kImageWidth; ++x) {
      std::copy(rgb, rgb + 3, row.begin() + x * 4);
      row[std::size_t(x) * 4 + 3] = 255;
    }
    ASSERT_EQ(PXF_WriteRGBALine(image, y, row), 0);
  }
  ASSERT_EQ(PXF_Close(image), 0);
}

std::string BandLayout(const fs::path& image) {
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int band = 0; band < kPageBands; ++band)
    text += "COLOR:0.000000," + std::to_string(band * kBandMm) + ".000000," + std::to_string(kPageMm) + ".000000," +
            std::to_string(kBandMm) + ".000000,RGB," + std::to_string(kBands[band][0]) + "," +
            std::to_string(kBands[band][1]) + "," + std::to_string(kBands[band][2]) + ",\r\n";
  // The image under the colour pages, at its full size on the page's width.
  const double top = kPageBands * kBandMm, height = kImageBands * kBandMm;
  layout_file::LineBuilder line(layout_file::kImage, ':');
  line.text(image.string()).integer(0).fixed(0).fixed(top).fixed(kPageMm).fixed(height);
  line.fixed(kPageMm).fixed(height).fixed(0).fixed(0).fixed(1, 2);
  line.integer(0).integer(0).integer(0).integer(0).integer(0).integer(0);
  line.word(" ").word(" ");
  line.integer(0).integer(0).integer(0);
  for (int i = 0; i < 4; ++i) line.integer(0);  // crop box
  line.integer(0).integer(0);                    // erosion, pre-rip
  return text + std::move(line).str() + "\r\n";
}

struct DotSizeCase {
  const char* name;
  std::uint8_t dotSize;     // the record's dot size byte
  std::uint8_t dotSetting;  // drop sizes of the calibration
};

void PrintTo(const DotSizeCase& c, std::ostream* out) { *out << c.name; }

class LegacyCalibrationEndToEnd : public e2e::ProgramFolderTest, public testing::WithParamInterface<DotSizeCase> {
 protected:
  LegacyCalibrationEndToEnd() : ProgramFolderTest(kModel, kCalibration, TUNDRA_DRIVER_FILE) {}

  void SetUp() override {
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                    .setString(kPortsKey, kModel, "FILE:" + port().string())
                    .ok());
    // The legacy folder with the plug-in's record of the model as its settings.
    calibration_test::LegacyFolder::Options o;
    o.name = kCalibration;
    o.version = 420;
    calibration_test::LegacyFolder::Write(o);
    HeadlessDriverHost host;
    PrinterDriver::Options options;
    options.programFolder = bin().string();
    PrinterDriver driver(host, options);
    ASSERT_TRUE(driver.Bind(fs::path(TUNDRA_DRIVER_FILE).filename().string(), kModel));
    std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
    ASSERT_TRUE(record);
    DevmodeView head(*record);
    head.setCalibrationName(kCalibration);
    head.setCalibrationMode(devmode::kModeNormal);
    head.setCalibrationVersion(o.version);
    head.setChannelCount(kInkCount);
    for (std::size_t slot = 0; slot < o.inks.size(); ++slot) head.setInkId(slot, FindInkId(o.inks[slot]).value());
    head.setDotSetting(GetParam().dotSetting);
    (*record)[tundra::field::kDotSize] = GetParam().dotSize;
    calibration_test::WriteBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg", *record);
    const fs::path image = root.path() / "spool" / "Stripes.tif";
    fs::create_directories(image.parent_path());
    WriteStripedImage(image);
    layout = root.writeFile("spool/Legacy.ldf", BandLayout(image));
  }

  void TearDown() override {
    SetScreeningMatrixFolderForTesting("");
    ProgramFolderTest::TearDown();
  }

  fs::path port() const { return root.path() / "printer.prn"; }

  std::vector<std::uint8_t> PortBytes() const {
    std::ifstream in(port(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  fs::path layout;
};

TEST_P(LegacyCalibrationEndToEnd, TheDotsAreThePageHalftonedWithTheLegacySeparation) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ASSERT_EQ(JobLog()[0].result, "OK");
  const int width = static_cast<int>(std::lround(kPageMm * kDpi / 25.4));

  platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(PortBytes());
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_TRUE(decoded->ended);

  // The same calibration, opened here with the program folder's matrices: its inks for
  // each band and its separation data.
  SetScreeningMatrixFolderForTesting(bin().string());
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(kCalibration, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const ColorSepData* separation = calibration->GetColorSepData(0);
  ASSERT_NE(separation, nullptr) << GetCalibrationError();
  ASSERT_EQ(separation->matrixKind, kByteMatrices);
  ASSERT_EQ(separation->channelCount, kInkCount);
  const int bits = GetParam().dotSetting == 1 ? 1 : 2;

  int compared = 0;
  std::array<int, kInkCount> inked{};
  for (int band = 0; band < kBandCount; ++band) {
    std::array<std::uint8_t, 16> inks{};
    calibration->RgbToInks(kBands[band][0], kBands[band][1], kBands[band][2], inks);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * kInkCount);
    for (int x = 0; x < width; ++x) std::copy_n(inks.begin(), kInkCount, line.begin() + x * kInkCount);
    // Lines well inside the band: its edges fall where the page rounds millimetres.
    const int first = static_cast<int>(std::ceil(band * kBandMm * kDpi / 25.4)) + 3;
    const int last = static_cast<int>((band + 1) * kBandMm * kDpi / 25.4) - 3;
    for (int y = first; y <= last; y += 7)
      for (int ink = 0; ink < kInkCount; ++ink) {
        SCOPED_TRACE(testing::Message() << "band " << band << " line " << y << " ink " << ink);
        std::vector<std::uint8_t> expected(HalftoneLineBytes(width, bits));
        LevelCounts counts{};
        if (bits == 1)
          HalftoneLine1Bit(y, line, expected, width, *separation, ink, counts);
        else
          HalftoneLine2Bit(y, line, expected, width, *separation, ink, counts);
        const tundra_stream::ChannelBlock* block = decoded->block(y, kChannelCodes[ink]);
        int mismatched = 0, dots = 0;
        for (int x = 0; x < width - 3; ++x) {
          const int want = (expected[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
          const int got = block ? block->level(x) : 0;
          mismatched += want != got;
          dots += want != 0;
        }
        EXPECT_EQ(mismatched, 0) << "of " << dots << " dots";
        inked[ink] += dots;
        ++compared;
      }
  }
  EXPECT_GT(compared, 4 * kBandCount * 8);
  for (int ink = 0; ink < kInkCount; ++ink) EXPECT_GT(inked[ink], 0) << "ink " << ink;
  CloseCalibration(std::move(calibration));
}

INSTANTIATE_TEST_SUITE_P(DotSizes, LegacyCalibrationEndToEnd,
                         testing::Values(DotSizeCase{"Large", 0, 1}, DotSizeCase{"Variable", 3, 3}),
                         [](const testing::TestParamInfo<DotSizeCase>& test) { return test.param.name; });

}  // namespace
}  // namespace legacy_calibration_end_to_end
