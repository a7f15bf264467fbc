#pragma once
// The page model of the workstation: the one page with its table of placed objects (at
// most 1000, in creation order), its size, the job settings the layout file carries, the
// colour-band, grid and placement settings, the selection, and the zoom and scroll
// arithmetic that maps millimetres of the page to pixels of the view. The page widget
// shows this model and forwards the operator's input to it; the model itself knows no
// toolkit, so every rule here runs without a display.
//
// There is one page per program (TheLayoutView()); tests make their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layout/guide_state.h"
#include "layout/layout_object.h"
#include "layout/mask_grid.h"
#include "platform/result.h"

struct PaperRgb {
  std::uint8_t red = 255, green = 255, blue = 255;
  bool operator==(const PaperRgb&) const = default;
};

// A calibration's proofing transform: the screen colour as the printed result shows it.
using ProofColour = std::function<std::array<int, 3>(int red, int green, int blue)>;

// A (use, channel index) pair of an image's white and glossy layers.
using LayerUse = std::array<std::uint8_t, 2>;

class LayoutView {
 public:
  static constexpr int kMaxObjects = 1000;
  static constexpr int kMaxScrollPosition = 200000;  // mm
  static constexpr int kMaxZoomFactor = 64;
  static constexpr std::size_t kMaxJobDescription = 79;
  static constexpr std::size_t kMaxProofingProfile = 255;
  static constexpr std::uint32_t kDigitTimeoutMs = 500;

  enum class KeyCommand { kNone, kOpenImageFolder, kDeleteLayout };

  LayoutView() = default;
  LayoutView(LayoutView&&) = default;
  LayoutView& operator=(LayoutView&&) = default;

  // --- Job settings (written into the layout file) ---------------------------------------
  int WhiteManagement = 0;  // 0 none
  bool EngravingMode = false;
  int JobType = 0;  // the layer use of the job being written, 0 the whole layout
  int RepeatPadding = 0;
  double PageWidth = 0;   // the printable width: the printer's media width
  double PageLength = 0;  // grows when the view scrolls beyond it
  double BottomSpace = 0;
  double LayoutLength = 0, LayoutArea = 0;
  double StretchX = 0, StretchY = 0;  // percent, 0 none
  int InkLimit = 0;
  // Set when a layout file brought its own extra-black and ink-limit values: they then
  // replace the calibration's on the next write.
  bool ExtraBlackOverride = false;
  int ExtraBlack = 0;
  std::array<int, 12> ExtraBlackParams{};
  // The lines of the layout file last read that belong to no object and that the
  // workstation neither reads nor writes itself (a keyword only the print server knows,
  // one of another version), as they were: those of the head are written back after the
  // head, those after the last object after its block. Each read replaces them; a new or
  // emptied page has none.
  LinesKept KeptLines;

  // --- Placement, band and grid settings ---------------------------------------------------
  double AutoPlaceSpacingX = 10, AutoPlaceSpacingY = 10;
  int Options = 0;  // object_options bits; kPageBands switches the page colour bands on
  int RemarkFontSize = 3;
  double BlockWidth = 30, BlockHeight = 15;
  std::string DefaultRemarks;
  std::uint8_t RepeatFlag = 0, LayerNumbers = 0, OogNoSigned = 0;
  float BandSizeTop = 0, BandSizeLeft = 0, BandSizeRight = 0;
  float BandSpaceTop = 0, BandSpaceLeft = 0, BandSpaceRight = 0;
  std::uint8_t BandLevel = 100;
  int Ruler = 0;  // with page bands on: a metre mark every 1000 mm
  int GridSnap = 0, GridShow = 0;
  double GridOriginX = 0, GridOriginY = 0;
  double GridStepX = 50, GridStepY = 50;
  std::string LogoPath;
  double LogoDistance = 0;
  GuideState Guides;
  MaskGridSettings MaskSettings;

  // --- Selection state of the mouse editing ----------------------------------------------
  PixelRect RubberBand{1000000, 1000000, 0, 0};
  int MultiSelect = 0;

  // The description of the job built by the last successful layout write (at most 79
  // bytes, cut at a character boundary).
  const std::string& JobDescription() const { return jobDescription_; }
  void SetJobDescription(std::string_view description);

  // The ICC proofing profile of the data folder's "Proofing ICC" folder, empty for none.
  // The name is one file name: anything else is refused and the profile stays.
  const std::string& ProofingProfile() const { return proofingProfile_; }
  platform::Status SetProofingProfile(std::string_view name);
  // The first word of "<data>/Proofing ICC/default" ("None": no proofing); a missing file
  // leaves no proofing profile.
  platform::Status LoadDefaultProofingProfile(const std::string& dataFolder);

  PaperRgb PaperColour() const { return paperColour_; }
  void SetPaperColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { paperColour_ = {red, green, blue}; }

  // --- Objects -----------------------------------------------------------------------------
  int ObjectCount() const { return static_cast<int>(objects_.size()); }
  // Null for an index outside 0..ObjectCount()-1.
  LayoutObject* Object(int index) const;
  // -1 when the object is not on this page.
  int IndexOf(const LayoutObject* object) const;
  // Adds at the end of the table; refused when the page holds 1000 objects already.
  platform::Result<LayoutObject*> AddObject(std::unique_ptr<LayoutObject> object);
  platform::Status DeleteObject(int index);
  // Empties the page and the selection, and drops the kept lines (a new document).
  void DeleteAllObjects();

  // Brings an image file onto the page as a new, placed object (the application's import).
  using ImageImport = std::function<platform::Result<LayoutObject*>(const std::string& path)>;
  struct SortedReload {
    std::vector<LayoutObject*> made;    // in the order imported
    std::vector<std::string> refused;   // "<path>: <reason>", each one's object kept as it was
  };
  // "Sort objects by name": the page rebuilt with its images in the byte order of their
  // file paths. Every image object is taken off the page and `import` brings its file
  // back in that order, so each is placed again (and selected, as imports are), with the
  // lines the layout file's read kept with it. An image that cannot be imported again keeps
  // its old object (at the end of the table), so nothing is lost. Objects that are no image
  // file (texts, colour pages) stay as they are.
  SortedReload ReloadSortedByName(const ImageImport& import);

  // --- Selection -----------------------------------------------------------------------------
  LayoutObject* SelectedObject() const { return selected_; }
  // Selects an object of this page, or with null nothing. Without Ctrl every other object
  // leaves the multiple selection. With scrollIntoView an object outside the visible rows
  // is scrolled to. False when nothing changed or the object is not on this page.
  bool SelectObject(LayoutObject* object, bool scrollIntoView, bool ctrlHeld = false);

  // --- Zoom and scrolling ----------------------------------------------------------------------
  int ZoomFactor() const { return zoomFactor_; }
  // 1 = the page width fits the client width, N = N times larger; refused below 1 or above
  // kMaxZoomFactor.
  platform::Status SetZoomFactor(int factor);
  double MmPerPixel() const { return mmPerPixel_; }
  // The view's client area in pixels; recomputes the zoom.
  void SetClientSize(int width, int height);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  // Millimetres per pixel, the scroll size and every object's geometry.
  void RecalcZoom();
  int ScrollWidth() const { return scrollWidth_; }
  int ScrollHeight() const { return scrollHeight_; }
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  // The view scrolled (clamped to the scroll range); the visible rows follow.
  void SetScrollPosition(int x, int y);
  // Page rows at the top and bottom edge of the client area, in millimetres.
  double VisibleTop() const { return visibleTop_; }
  double VisibleBottom() const { return visibleBottom_; }
  // Scrolls so that the page position (whole millimetres) lies 50 mm below the top; -1, -1
  // only resizes. Refused beyond 200000 mm down or beyond the page width; a position
  // below the page's end lengthens the page.
  bool ScrollToPosition(int x, int y);

  // --- Placement ---------------------------------------------------------------------------------
  // The first free position for an object of that size among the objects of the table; (0, 0)
  // when there is no object or no free candidate.
  void FindFreePlace(double width, double height, double& x, double& y) const;
  // Places every object again, in table order.
  void AutoPlaceAll();

  // Whether the Print command may run: a layout with objects, no running progress, and in
  // engraving mode only indexed images or images with a raster.
  bool IsReadyToPrint(bool progressRunning) const;
  // The first object's layer uses up to the first empty one, at most 32.
  std::vector<LayerUse> GetLayerCopies() const;

  // Digits typed within 500 ms of each other form a metre number; Enter goes there (or to
  // the selected object); "." selects the next object. Commands the page cannot run
  // itself are returned.
  KeyCommand OnChar(char c, std::uint32_t tickMs);

  // The colour readout texts of the colour pages and band labels: 0 "r g b", 1 "h s v",
  // 2 the five-character colour code, 3 "RRGGBB" in hexadecimal, 4 code and "r g b",
  // 5 the proofed colour "P r g b" when the calibration has a proofing transform, else
  // "r g b". Empty for other modes.
  static std::string FormatColour(int red, int green, int blue, int mode, const ProofColour* proof = nullptr);

 private:
  void updateScrollSize();
  void updateVisibleRows();
  // FindFreePlace among the first `count` objects of the table.
  void findFreePlace(int count, double width, double height, double& x, double& y) const;

  std::vector<std::unique_ptr<LayoutObject>> objects_;
  LayoutObject* selected_ = nullptr;
  std::string jobDescription_;
  std::string proofingProfile_;
  PaperRgb paperColour_;

  int zoomFactor_ = 1;
  double mmPerPixel_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  int scrollWidth_ = 0, scrollHeight_ = 0;
  int scrollX_ = 0, scrollY_ = 0;
  double visibleTop_ = 0, visibleBottom_ = 0;

  std::uint32_t lastDigitTick_ = 0;
  std::string digits_;  // at most three
};

// The page of this program.
LayoutView& TheLayoutView();
// Replaces the program's page by an empty one (start-up and tests).
void ResetLayoutView();
