#pragma once
// The curves of a curve window, without a window: up to 50 curves of up to 256 points on
// one plot, the set of curves shown, the plot's place in the window, and the grabbing and
// dragging of editable points with the mouse. The owning dialog adds the curves, chooses
// which are visible and reads the edited values back; the widget (curve_widget.h) only
// paints the model and passes the mouse in. User-interface thread only.
//
// Values live on a 0..255 scale (an ink level or a percentage in 255ths) unless the
// display mask holds the first set's bit, which maps the curves through the axis ranges.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace curve_flags {
inline constexpr std::uint32_t kInUse = 0x0001;
inline constexpr std::uint32_t kEditable = 0x0002;     // points can be grabbed; red markers
inline constexpr std::uint32_t kModified = 0x0004;     // a point was dragged
inline constexpr std::uint32_t kStraight = 0x0008;     // straight segments even when smoothing
inline constexpr std::uint32_t kMirrorX = 0x0010;      // AddCurveInts only: x runs from the right
inline constexpr std::uint32_t kFirstSet = 0x0100;     // also fits the axes when added
inline constexpr std::uint32_t kSecondSet = 0x0200;
inline constexpr std::uint32_t kAlwaysDrawn = 0x2000;  // drawn when not visible; never hit
inline constexpr std::uint32_t kVisible = 0x4000;      // the owners call this selected
inline constexpr std::uint32_t kMarkers = 0x8000;      // a dot at every point
}  // namespace curve_flags

// One curve. The colour is 0x00BBGGRR.
struct CurveRecord {
  static constexpr int kMaxPoints = 256;
  int count = 0;
  std::uint32_t colour = 0;
  int penWidth = 1;
  std::uint32_t flags = 0;
  std::array<float, kMaxPoints> x{};
  std::array<float, kMaxPoints> y{};
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::string label;  // empty: none

  bool inUse() const { return (flags & curve_flags::kInUse) != 0; }
};

// A point of a curve: slot and point index.
struct CurvePoint {
  int curve = -1;
  int point = -1;
  bool operator==(const CurvePoint&) const = default;
};

// A rectangle in window pixels.
struct PlotRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PlotRect&) const = default;
};

constexpr std::uint32_t CurveColour(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue) << 16;
}

class CurveModel {
 public:
  static constexpr int kSlots = 50;
  static constexpr std::uint32_t kDefaultBackground = CurveColour(247, 255, 250);

  // A window of this size (its client area in pixels): the plot leaves 30 pixels on the
  // left, 10 on the right and at the top and 32 at the bottom; axes 0..100.
  CurveModel(int windowWidth, int windowHeight);
  int windowWidth() const { return windowWidth_; }
  int windowHeight() const { return windowHeight_; }

  // ---- Curves ---------------------------------------------------------------------------
  // The curve goes into the first free slot with the in-use bit added: false when count
  // is above 256 (or below 0) or every slot is in use. With the first set's bit the axes
  // are fitted again.
  bool AddCurve(int count, std::span<const float> x, std::span<const float> y, std::uint32_t colour,
                std::uint32_t flags);
  // The same with x evenly spread over 0..255 (x_i = i * 255 / (count - 1)).
  bool AddCurveSamples(int count, std::span<const float> y, std::uint32_t colour, std::uint32_t flags);
  // The same from whole numbers; with kMirrorX each x becomes (largest x - x).
  bool AddCurveInts(int count, std::span<const int> x, std::span<const int> y, std::uint32_t colour,
                    std::uint32_t flags);
  // A whole record copied as it is (its flags too) into the first free slot, its pen at
  // least 1 pixel wide; the axes are always fitted again. False when every slot is in use
  // or the record's count is outside 0..256.
  bool AddCurveRecord(const CurveRecord& record);
  const CurveRecord& curve(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }
  // Replaces the x (which 0) or y (which 1) values of the slot's points; the count stays.
  void SetCurveValues(int slot, int which, std::span<const float> values);
  void SetCurveColour(int slot, std::uint32_t colour);
  void SetPenWidth(int slot, int width);
  void ClearCurve(int slot);
  void ClearAll();

  // Visible curves (the owners' selection).
  void SelectCurve(int slot, bool on);
  void SelectOnly(int slot);
  void ClearSelection();

  // ---- Display --------------------------------------------------------------------------
  // A curve is drawn and can be hit only when its flags share a bit with the mask.
  void SetDisplayMask(std::uint32_t mask) { displayMask_ = mask; }
  std::uint32_t displayMask() const { return displayMask_; }
  void SetSmooth(bool smooth) { smooth_ = smooth; }
  bool smooth() const { return smooth_; }
  void SetBackColor(std::uint32_t colour) { background_ = colour; }
  std::uint32_t background() const { return background_; }
  // Dotted lines across (horizontal) and up (vertical), each with its count of divisions.
  void SetGrid(bool showHorizontal, int horizontalCount, bool showVertical, int verticalCount);
  bool showHorizontal() const { return showHorizontal_; }
  bool showVertical() const { return showVertical_; }
  int horizontalCount() const { return horizontalCount_; }
  int verticalCount() const { return verticalCount_; }
  // The plot h pixels from the left and right and v from the top and bottom.
  void SetMargins(int horizontal, int vertical);
  // The plot with its own distance from each edge of the window.
  void SetPlotInsets(int left, int right, int top, int bottom);
  const PlotRect& plot() const { return plot_; }
  // The axes over the visible curves of the displayed set (x 0..256, y 0..100 without).
  void FitAxes();
  float minX() const { return minX_; }
  float maxX() const { return maxX_; }
  float minY() const { return minY_; }
  float maxY() const { return maxY_; }

  // A curve of the displayed set that is visible (or always drawn) is painted.
  bool Drawn(int slot) const;

  // ---- Coordinates ----------------------------------------------------------------------
  // Curve values to window pixels and back, with the scaling the display mask chooses
  // (rangeScaled: through the axis ranges, as the axes and grid always are). A pixel
  // goes back to the smallest whole value drawn there.
  int ToWindowX(float x, bool rangeScaled) const;
  int ToWindowY(float y, bool rangeScaled) const;
  int ToValueX(int windowX, bool rangeScaled) const;
  int ToValueY(int windowY, bool rangeScaled) const;
  bool rangeScaled() const { return (displayMask_ & curve_flags::kFirstSet) != 0; }

  // ---- The mouse ------------------------------------------------------------------------
  // The nearest point of the eligible curves (in use, visible, of the displayed set, and
  // editable unless anyCurve), by distance, or by x alone when byXOnly; the first of equal
  // ones. No point: curve and point are -1.
  CurvePoint FindNearestPoint(float x, float y, bool anyCurve, bool byXOnly) const;

  // The left button went down at window pixel (x, y): the nearest editable point is
  // grabbed. True when one was.
  bool Press(int x, int y);
  // A move while a point is grabbed: with Ctrl the point follows a fifth of the pointer's
  // travel from where it was grabbed; with Shift it goes where the pointer is; otherwise
  // the pointer's x picks the point of the grabbed curve and that point takes its y.
  // True when a value changed.
  bool Drag(int x, int y, bool ctrl, bool shift);
  void Release() { grabbing_ = false; }
  bool grabbing() const { return grabbing_; }
  // A double click marks the nearest visible point; its values are shown once.
  bool DoubleClick(int x, int y);
  const CurvePoint& active() const { return active_; }
  const CurvePoint& marked() const { return marked_; }
  // The marked point's coordinates text, "X=%5.1f Y=%5.1f", once after a double click
  // (empty otherwise); taking it clears the mark.
  std::string TakeCoordinatesText();

  // ---- Typed keys -----------------------------------------------------------------------
  // Characters reach the window whichever control of its dialog has the focus:
  //   'i'        shows or hides the help text in place of the plot;
  //   '+'        moves the active point to the next point of its curve (wrapping) and marks it;
  //   digits '.' build a percentage (more than 10 characters start it again);
  //   Backspace  clears the typed text;
  //   Enter      sets the active point to the typed percentage (0..100 of 255), moves on as
  //              '+' does and shows the value in the number box for ten timer ticks.
  // '+' and Enter do nothing before a point was grabbed. True when the window must redraw.
  bool KeyChar(char32_t character);
  // One tick of the number-box timer (kNumberBoxTimerId, every kNumberBoxTickMs): the box
  // shrinks; at the last tick the shown value goes. False once the timer must stop.
  bool Tick();
  static constexpr int kNumberBoxTimerId = 75;
  static constexpr int kNumberBoxTickMs = 70;
  static constexpr int kNumberBoxTicks = 10;

  bool helpShown() const { return help_; }
  static const std::array<std::string_view, 5>& HelpLines();
  const std::string& typedText() const { return typed_; }
  const std::string& shownValue() const { return shownValue_; }
  int countdown() const { return countdown_; }
  // The 140 x 100 box centred in the window where a typed value is shown, and the part of
  // it drawn at the current countdown (its bottom edge rises as the countdown runs out).
  PlotRect numberBox() const;
  PlotRect shrunkNumberBox() const;

 private:
  // The active point moves to the next point of its curve and becomes the marked point.
  void StepActivePoint();
  void UpdateRange(CurveRecord& record) const;
  bool Eligible(const CurveRecord& record, bool anyCurve) const;

  int windowWidth_;
  int windowHeight_;
  std::uint32_t displayMask_ = 256;
  bool smooth_ = false;
  std::uint32_t background_ = kDefaultBackground;
  bool showHorizontal_ = true;
  bool showVertical_ = true;
  int horizontalCount_ = 10;
  int verticalCount_ = 10;
  std::array<CurveRecord, kSlots> slots_{};
  PlotRect plot_;
  float minX_ = 0, maxX_ = 100, minY_ = 0, maxY_ = 100;
  float grabX_ = 0, grabY_ = 0;
  CurvePoint active_;
  CurvePoint marked_;
  bool grabbing_ = false;
  bool showCoordinates_ = false;
  bool help_ = false;
  std::string typed_;
  std::string shownValue_;  // the last value entered, in the number box
  int countdown_ = 0;
};
