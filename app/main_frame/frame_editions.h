#pragma once
// What the main window looks like in each edition: the title, whether it has a menu bar,
// the panes of its status bar, how its client area is split between the page, the
// properties form and the queue view, and where its placement is stored.

#include <span>
#include <string>
#include <string_view>

// Status bar panes: the two icon and gauge panes, the stretching text pane and the
// calibration indicators.
inline constexpr int kPaneSettingsWarning = 104;  // icon: printer settings changed, no calibration
inline constexpr int kPaneStatusText = 59142;     // printer and calibration name
inline constexpr int kPaneSaturation = 110;       // saturation-compression gauge
inline constexpr int kPaneUcr = 114;
inline constexpr int kPaneExtraBlack = 107;
inline constexpr int kPaneInkLimit = 108;
inline constexpr int kPaneColourReplacement = 109;
inline constexpr int kPaneIcc = 112;
inline constexpr int kPaneZoom = 338;
inline constexpr int kPaneMirror = 115;

enum class PaneStyle { kNoBorders, kStretch, kNormal };

struct StatusPane {
  int id;
  PaneStyle style;
  int width;  // pixels; 0 for the stretching pane
};

// How the client area is split.
enum class PaneArrangement {
  // Properties form on the left; on the right the page over the queue view (edition 0).
  kFormLeftQueueBelow,
  // The page over the properties form, whose height the operator cannot drag (1 and 6).
  kFormBelow,
  // Properties form on the left, page on the right (2 and 3).
  kFormLeft,
  // Properties form and page side by side over the queue view across the width (4).
  kQueueAcrossBottom,
};

struct FrameEdition {
  int edition;
  std::string_view titleLetters;  // replace "II" in the title; empty for edition 6's own title
  bool hasMenu;
  std::span<const StatusPane> statusPanes;  // empty: no status bar
  std::string_view placementSection;        // where w, h and the split sizes are kept
  int defaultWidth;        // pixels, at least: the window widens for a wider form
  int defaultLeftSplit;    // pixels, at least: the form's pane widens for a wider form
  PaneArrangement arrangement;
};

// The frame of an edition; an unknown edition gets edition 0's.
const FrameEdition& FrameEditionOf(int edition);

// Whether the edition shows the queue view in its window (the others keep the queue
// without showing it, and show the head job's state in the status bar instead).
bool ShowsQueueView(int edition);

inline constexpr std::string_view kProductTitle = "Tessaro II version 7.32";

// The window title: the product title with the edition's letters in place of "II", or
// "Tessaro HVN version " and the version number in edition 6.
std::string FrameTitle(int edition);
