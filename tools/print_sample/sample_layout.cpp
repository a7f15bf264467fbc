/*
 * Describes the sample page as one image object in a layout view and passes it to the layout
 * writer. The image is 40 × 30 mm, repeated across an 80 mm page, with a top band of 5 mm ink
 * patches. The layout file also records the calibration, printer and driver settings through the
 * write context.
 */
#include "tools/print_sample/sample_layout.h"

#include <memory>

#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "tools/print_sample/sample_image.h"

namespace sample {

platform::Status WriteSampleLayout(const SampleLayoutRequest& request) {
  LayoutView view;
  view.PageWidth = kImageWidthMm * kRepeats;

  auto image = std::make_unique<LayoutObject>();
  image->kind = ObjectKind::kImage;
  image->imagePath = request.imagePath;
  image->width = image->imageWidthMm = image->imageRepeatWidthMm = kImageWidthMm;
  image->height = image->imageHeightMm = image->imageRepeatHeightMm = kImageHeightMm;
  // 96 pixels across 40 mm gives 2.4 pixels per millimetre.
  image->pixelsPerMm = kImageWidth / kImageWidthMm;
  image->repeatWidth = kImageWidthMm * kRepeats;
  image->repeatHeight = kImageHeightMm;
  // The patches: a band above the image, channel by channel, each at falling amounts.
  image->options = object_options::kBands | object_options::kBandTop;
  image->bandWidth = image->bandHeight = kPatchMm;
  for (int channel = 0; channel < kChannels; ++channel) {
    for (int amount : kPatchAmounts) {
      std::string spec = "CHANNEL";
      // Each patch is "CHANNEL" followed by one value per channel. For example, the second channel
      // at 192 gives "CHANNEL,0,192,0,0," with the label "Channel 2 75%". Four channels at four
      // amounts make 16 patches.
      for (int c = 0; c < kChannels; ++c) spec += "," + std::to_string(c == channel ? amount : 0);
      image->bandColors.push_back({0, spec + ",", "Channel " + std::to_string(channel + 1) + " " +
                                                      std::to_string(amount * 100 / 255) + "%"});
    }
  }
  platform::Result<LayoutObject*> added = view.AddObject(std::move(image));
  if (!added) return platform::Error{added.error()};
  (*added)->UpdateGeometry(view);

  LayoutWriteContext context;
  context.dataFolder = request.dataFolder;
  context.calibration.name = request.calibration;
  context.driver.modelName = request.printer;
  context.driver.settings = request.driverSettings;
  return WriteLayoutFile(view, request.layoutPath, "Sample", true, context);
}

}  // namespace sample
