#pragma once
// Pages and writer contexts shared by the layout writer tests: a fixed calibration, driver
// and clock, so that the files they give are byte for byte the same on every run.

#include <memory>
#include <string>
#include <vector>

#include "layout/layout_view.h"
#include "layout/layout_writer.h"

namespace layout_scenes {

// "Demo Cal" with extra black, an ink limit and a transparent ink; a driver that takes the
// job length and pre-rips; the clock stands at Wed Jan 02 09:05:03 2019.
LayoutWriteContext demoContext();

// An image object with the usual defaults of a new image.
std::unique_ptr<LayoutObject> image(std::string path, double x, double y, double width, double height);
BandColour band(std::string spec, std::string label);
LayoutObject& add(LayoutView& view, std::unique_ptr<LayoutObject> object);

// A golden file: its name and the page that gives it.
struct Scene {
  std::string file;
  const char* description;  // null: built from the objects
  bool fullPaths;
  LayoutView (*build)();
  LayoutWriteContext (*context)();
};
const std::vector<Scene>& scenes();

}  // namespace layout_scenes
