#include "app/main_frame/frame_editions.h"

#include <array>

#include "app/startup/editions.h"

namespace {

constexpr int kIndicatorWidth = 36;

// The full set: icon, text, gauge and every indicator.
constexpr std::array<StatusPane, 10> kPanesA{{
    {kPaneSettingsWarning, PaneStyle::kNoBorders, 16},
    {kPaneStatusText, PaneStyle::kStretch, 0},
    {kPaneSaturation, PaneStyle::kNoBorders, 110},
    {kPaneUcr, PaneStyle::kNormal, kIndicatorWidth},
    {kPaneExtraBlack, PaneStyle::kNormal, kIndicatorWidth},
    {kPaneInkLimit, PaneStyle::kNormal, kIndicatorWidth},
    {kPaneColourReplacement, PaneStyle::kNormal, kIndicatorWidth},
    {kPaneIcc, PaneStyle::kNormal, kIndicatorWidth},
    {kPaneZoom, PaneStyle::kNormal, kIndicatorWidth},
    {kPaneMirror, PaneStyle::kNormal, kIndicatorWidth},
}};
// The text and the mirror flag.
constexpr std::array<StatusPane, 2> kPanesB{{
    {kPaneStatusText, PaneStyle::kStretch, 0},
    {kPaneMirror, PaneStyle::kNormal, kIndicatorWidth},
}};
// The text only.
constexpr std::array<StatusPane, 1> kPanesC{{
    {kPaneStatusText, PaneStyle::kStretch, 0},
}};

// The width of the properties form's pane beside the page, where the settings keep none:
// the main window widens it to the form's own width when that is wider (it is in most
// fonts). The form under the page takes the window's width and keeps no split size.
constexpr int kFormPaneWidth = 177;
constexpr int kFormPaneWidthGn = 226;

constexpr std::array<FrameEdition, 6> kEditions{{
    {kEditionStandard, "II", true, kPanesA, "MainFrame", 970, kFormPaneWidth, PaneArrangement::kFormLeftQueueBelow},
    {kEditionWz, "WZ", false, kPanesC, "MainFrameWZ", 660, kFormPaneWidth, PaneArrangement::kFormBelow},
    {kEditionRb, "RB", true, kPanesB, "MainFrameRB", 970, kFormPaneWidth, PaneArrangement::kFormLeft},
    {kEditionPj, "PJ", true, kPanesB, "MainFramePJ", 970, kFormPaneWidth, PaneArrangement::kFormLeft},
    {kEditionGn, "GN", true, {}, "MainFrameGN", 890, kFormPaneWidthGn, PaneArrangement::kQueueAcrossBottom},
    {kEditionHvn, "", false, kPanesC, "MainFrameWZ", 660, kFormPaneWidth, PaneArrangement::kFormBelow},
}};

}  // namespace

const FrameEdition& FrameEditionOf(int edition) {
  for (const FrameEdition& frame : kEditions)
    if (frame.edition == edition) return frame;
  return kEditions[0];
}

bool ShowsQueueView(int edition) {
  const PaneArrangement arrangement = FrameEditionOf(edition).arrangement;
  return arrangement == PaneArrangement::kFormLeftQueueBelow || arrangement == PaneArrangement::kQueueAcrossBottom;
}

std::string FrameTitle(int edition) {
  constexpr std::string_view kGeneration = "II";
  const std::string_view product = kProductTitle;
  if (edition == kEditionHvn) return "Tessaro HVN version " + std::string(product.substr(product.rfind(' ') + 1));
  std::string title(product);
  title.replace(title.find(kGeneration), kGeneration.size(), FrameEditionOf(edition).titleLetters);
  return title;
}
