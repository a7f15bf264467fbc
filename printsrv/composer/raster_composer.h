#pragma once
// The raster composer: turns one layout file into the lines the printer driver receives,
// one line of device values per printed row, with the page's colour bands and bottom
// space around the layout's objects.
//
// A composed line is `width` pixels, each one byte per ink channel in the calibration's
// channel order (0 no ink, 255 full ink), or R, G, B for a preview composer. Across the
// line: the left band, its spacing, the object area, the right spacing, the right band.
// Down the page: the top band, its spacing, the object rows, the bottom space (the side
// bands run on into it; its last lines are blank, the very last one starting with an end
// mark of 100 bytes of 128). Rows at or beyond the page height repeat the page.
//
// Lines are composed on a worker thread up to kLookAhead lines ahead of the consumer
// (fewer on very wide pages, so the lines held stay within kRingBudget). The line GetLine
// returns stays valid and unchanged until the next GetLine; asking for rows in order never
// restarts the worker, asking for any other row restarts it there. Besides what the
// objects keep (a text its glyphs at one bit a pixel, an image one object line), memory
// depends on the line width and the look-ahead, never on the page length.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/layout_obj.h"
#include "printsrv/composer/look_ahead_ring.h"

// The colour bands of a job as its queue record gives them. Sizes and spacings are in
// millimetres; a spacing belongs to its band and counts only when the band is there.
struct ColorBandBlock {
  std::int32_t mirror = 0;        // nonzero: the object area is printed mirrored
  std::int32_t topHeight = 0;     // band above the objects
  std::int32_t leftWidth = 0;     // band left of the objects
  std::int32_t rightWidth = 0;    // band right of the objects
  std::int32_t level = 0;         // percent of each band ink's highest level
  std::int32_t topSpacing = 0;    // between the top band and the objects
  std::int32_t leftSpacing = 0;   // between the left band and the objects
  std::int32_t rightSpacing = 0;  // between the objects and the right band
};

class CLayout {
 public:
  CLayout();
  ~CLayout();
  CLayout(const CLayout&) = delete;
  CLayout& operator=(const CLayout&) = delete;

  // Receives the load's reports; an empty callback reports nothing.
  void SetProgressCallback(ComposerProgress callback);

  // Reads the layout at `path` at the resolution (dots per inch) and starts composing from
  // row 0. `calibration` must outlive the composer. With `preview` the lines hold R, G, B.
  // 1 on success; 0 after the reason was reported through the progress callback ("Layout
  // file not found!", "%s not found", a malformed line, a page without printable area).
  int Load(std::string_view path, double xResolution, double yResolution, const ColorBandBlock& bands,
           ComposerCalibration& calibration, bool rename, bool preview);

  // The resolution after the layout's STRETCH.
  void GetResolution(double& x, double& y) const;
  // The page origin (0 on the side of a top or left band, else the objects' smallest
  // position) and its size in pixels and lines.
  void GetBoundingBox(int& ox, int& oy, int& width, int& height) const;

  // The composed line of `row` (width x bytes-per-pixel bytes), valid until the next call.
  // Row 0 is kept once composed, so asking for it again does not restart the worker. Null
  // before a successful Load, when the worker cannot be restarted, and from the first row
  // an object could not compose whole (LineFailure says why).
  const std::uint8_t* GetLine(int row);
  // Why GetLine stopped giving lines at a row (a damaged picture row, naming its file);
  // empty while every line came whole.
  std::string LineFailure() const;

  // Keeps the source images that a Load with `rename` would rename when the composer
  // goes.
  void KeepSourceImages();

  // True with the one object's repeat size in pixels when the layout holds exactly one
  // object.
  bool IsSimpleLayout(int& width, int& height) const;

  int JobType() const { return jobType_; }
  std::int64_t JobLength() const { return jobLength_; }
  int BytesPerPixel() const { return context_.bytesPerPixel; }
  std::size_t ObjectCount() const { return objects_.size(); }
  const D_LayoutObj& Object(std::size_t index) const { return *objects_[index]; }
  // Lines composed past the one last returned (the worker's lead).
  std::int64_t LinesComposedAhead() const { return ring_ ? ring_->composedAhead() : 0; }
  int LookAhead() const { return ring_ ? ring_->lookAhead() : 0; }

 private:
  // Reads the layout into the object list and the page values; 0 after reporting why not.
  int ReadLayoutFile(std::string_view path, bool rename);
  void Report(std::string_view text) const;
  void Unload();
  // Composes `row` into `line`; runs on the worker.
  void ComposeLine(std::int64_t row, std::span<std::uint8_t> line);
  void DrawObjects(std::int64_t objectRow, std::span<std::uint8_t> line);
  // Keeps the first failure of the objects drawn on the line being composed.
  void NoteFailure(const D_LayoutObj& object);
  // Where the object area starts across the line, and its width, in pixels.
  std::int64_t LeftBase() const;
  std::int64_t InnerWidth() const;
  // True when an object of `objectRow` covers the object area from edge to edge.
  bool ObjectAreaCovered(std::int64_t objectRow);
  // Brings the list of objects that may cover `objectRow` up to date.
  void SelectObjects(std::int64_t objectRow);
  const std::uint8_t* BandPixel(int ink) const;

  ComposerProgress progress_;
  ObjectContext context_;
  double xResolution_ = 0;
  double yResolution_ = 0;
  int jobType_ = 0;
  std::int64_t jobLength_ = 0;
  std::shared_ptr<void> proofingProfile_;
  double bottomSpace_ = 0;  // millimetres

  // Page geometry in pixels and lines.
  int minX_ = 0;
  int minY_ = 0;
  int objectsMinX_ = 0;         // the objects' smallest x, the axis of a mirrored page
  std::int64_t pageRight_ = 0;  // the objects' right and bottom edges
  std::int64_t pageBottom_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bottomLines_ = 0;  // the bottom space
  int bottomTail_ = 0;   // its blank last lines
  bool mirror_ = false;
  int topBand_ = 0, leftBand_ = 0, rightBand_ = 0;
  int topSpacing_ = 0, leftSpacing_ = 0, rightSpacing_ = 0;
  int bandLevel_ = 0;

  // The band inks: their pixels (bytes-per-pixel bytes each), stripe sizes.
  int bandInks_ = 0;
  std::vector<std::uint8_t> bandPixels_;
  int leftStripe_ = 1, rightStripe_ = 1, topStripe_ = 1;

  std::vector<std::unique_ptr<D_LayoutObj>> objects_;
  // Object indices by their first row, and the objects that may cover the row composed
  // last, in list order (capacity for all, so composing never allocates).
  std::vector<std::uint32_t> byTop_;
  std::vector<std::uint32_t> active_;
  std::size_t nextByTop_ = 0;
  std::int64_t lastObjectRow_ = -1;
  std::vector<std::uint8_t> scratch_;  // one line, for mirrored objects

  std::vector<std::uint8_t> line0_;
  bool line0Kept_ = false;
  std::int64_t expectedRow_ = 0;
  // The first object failure of the line being composed (the worker's own), and the first
  // row that failed with its reason, which the worker hands to GetLine.
  std::string_view drawFailure_;
  mutable std::mutex failureMutex_;
  std::int64_t failedRow_ = -1;
  std::string failure_;
  std::unique_ptr<composer::LookAheadRing> ring_;  // last: its worker stops first
};
